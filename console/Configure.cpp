/*
 * Builds the settings dialog in code, fills it from the engine or the main window's settings
 * whenever it is shown, and records which settings the operator touched. The constructor creates
 * the controls, then sets the texts, lays out the logging grid and grows the window to fit, in
 * that order because the later steps measure what the earlier ones placed. FormShow loads the
 * controls while SettingsLoading is set and clears the marks near its end; from then on the
 * handlers mark each setting that changes. PageValues gathers the controls into one
 * ConfigureValues, and Marked tells which of them were changed.
 */
#include "console/Configure.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <algorithm>

#include "console/ConfigureHost.h"
#include "console/MainFormSettings.h"
#include "console/OperatorPassword.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScNumericEdit.h"
#include "controls/ScPageControl.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSelDir.h"
#include "controls/ScSpinEdit.h"
#include "engine/ConferenceVerbs.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/forms/StdDialogs.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsBatch.h"

namespace vandrel {

using timetexts::FormatDuration;
using timetexts::ParseDuration;

// Does not own the window. The destructor of the window it points to sets it back to null, so it
// is not left dangling.
TConfigure* Configure = nullptr;

namespace {

// The room a drop-down list needs beside its widest entry: its frame, the
// entry's margins and the button.
constexpr int kListChrome = kScScrollBarWidth + 12;

// The order is the row index used by the check box grid, the row captions and LoggingValueName.
// These words become part of the registry value names, so changing one makes the dialog look for
// its value under another name.
constexpr const char* kLogRowNames[TConfigure::kLogRows] = {"System", "Conference", "Voting", "Attendance",
                                                            "CameraSystem"};
// The order is the column index, matched by the column captions in CreateLoggingPage. Like the row
// names, these words end up in registry value names.
constexpr const char* kLogColumnNames[TConfigure::kLogColumns] = {"Enabled", "Detailed", "ToFile", "ToSerialPort"};

// Makes a list whose entries can only be picked, not typed. The position of an id in items is the
// number that FormShow sets and PageValues reads back, so reordering the ids would change what an
// already stored setting means; new entries belong at the end.
TScComboBoxWidget* NewListBox(QWidget* parent, const char* name, std::initializer_list<int> items) {
  auto* box = new TScComboBoxWidget(parent, QString::fromLatin1(name));
  box->State().SetStyle(csDropDownList);
  for (int id : items) box->State().Add(LoadStr(id).toStdString());
  return box;
}

// As with the lists, the position of an item is the setting's value. The items are handed over in
// one call, after the caption, and RadioGroupWidth and RadioGroupHeight later measure the group
// from them.
TScRadioGroup* NewRadioGroup(QWidget* parent, const char* name, int caption, std::initializer_list<int> items) {
  auto* group = new TScRadioGroup(parent, QString::fromLatin1(name));
  group->State().SetCaption(LoadStr(caption).toStdString());
  std::vector<std::string> texts;
  for (int id : items) texts.push_back(LoadStr(id).toStdString());
  group->SetItems(texts);
  return group;
}

TScNumericEdit* NewNumberEdit(QWidget* parent, const char* name) {
  auto* edit = new TScNumericEdit(parent, QString::fromLatin1(name));
  // Plain digits; the range is the apply's to check, with its own message.
  edit->State().SetDisplayFormat(QStringLiteral("0"));
  // Whole numbers without an exponent, since PageValues reads these fields through IntegerValue.
  edit->State().SetIntegersOnly(true);
  edit->State().SetAllowScientificNotation(false);
  return edit;
}

// A label's caption without its accelerator mark ("&&" shows one '&').
QString LabelText(int caption) {
  // Doubled marks are parked as a control character while the single ones are removed, then come
  // back as one '&'. So "&Sound && Light" becomes "Sound & Light"; removing the marks in one pass
  // would lose the real ampersand too.
  QString text = LoadStr(caption);
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// The accelerator mark is taken out before the label is made, so the label's width, which the
// layout code relies on, is that of the text as shown.
Label* NewLabel(QWidget* parent, const QString& name, int caption, int x, int y) {
  return formkit::MakeLabel(parent, name, LabelText(caption), x, y);
}

// A check box at least as wide as its caption needs in its font.
CheckBox* NewCheckBox(QWidget* parent, const char* name, int caption, int x, int y, int width = 190) {
  auto* box = new CheckBox(parent, QString::fromLatin1(name));
  box->SetCaption(LoadStr(caption));
  // The caption has to be set before this line, because sizeHint depends on it. With a width of
  // 190 and a hint of 230 the box gets 230; a caller passing 0 gets exactly the hint, which the
  // group time boxes use to find out whether they fit side by side.
  box->setGeometry(x, y, std::max(width, box->sizeHint().width()), 17);
  return box;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The width a drop-down list needs to show its widest entry whole.
int ListWidth(const QFontMetrics& metrics, std::initializer_list<int> items) {
  // Measured on the text without accelerator marks. With no items the result is just the room for
  // frame, margins and button.
  int widest = 0;
  for (int id : items) widest = std::max(widest, metrics.horizontalAdvance(LabelText(id)));
  return widest + kListChrome;
}

// The width a radio group needs to hold its widest item inside its frame:
// the group lays its items out by their captions, whatever its own width.
int RadioGroupWidth(TScRadioGroup& group) {
  const QFontMetrics metrics = group.fontMetrics();
  // The caption counts as well: a group with short items still has to be wide enough for its
  // heading, with 16 pixels to spare.
  int widest = metrics.horizontalAdvance(QString::fromStdString(group.State().Caption())) + 16;
  for (const std::string& item : group.Items()) {
    // Trimmed and without accelerator marks, so that only what takes up room is measured. For
    // example, with a border of 2 and a start of 8, a text of 100 pixels needs 4 + 8 + 13 + 8 +
    // 100 + 6 = 139 pixels.
    QString text = QString::fromStdString(item).trimmed();
    text.remove(QLatin1Char('&'));
    // Frame, start, glyph and the gap after it, as the group arranges them.
    widest = std::max(
        widest, 2 * group.State().BorderWidth() + group.StartXPos() + 13 + 8 + metrics.horizontalAdvance(text) + 6);
  }
  return widest;
}

// The height a radio group needs to hold its items above its lower frame:
// the group places them at fixed heights below its caption, whatever its own
// height, with as much room below the last as above the first.
int RadioGroupHeight(TScRadioGroup& group) {
  const int count = static_cast<int>(group.Items().size());
  // Rounds up, so that a last row that is not full still gets its height: 5 items in 2 columns
  // give (5 + 1) / 2 = 3 rows. An empty group counts as one row.
  const int rows = std::max(1, (count + group.Columns() - 1) / group.Columns());
  const int top = group.State().AdjustClientRect().top;
  const int frame = 2;
  // The spacing lies between rows, so there is one less of it than there are rows. With a top of
  // 15, a start of 4, items 17 high, a spacing of 3 and 3 rows this is 15 + 4 + 51 + 6 + 4 + 2 =
  // 82, in which case a group designed 72 high has to grow.
  return top + group.StartYPos() + rows * group.ItemHeight() + (rows - 1) * group.VerticalSpacing() +
         group.StartYPos() + frame;
}

}  // namespace

// Gives the registry value name for one cell of the logging grid; row 1, column 2 is
// "ConferenceLoggingToFile". CreateLoggingPage also builds the check boxes' component names from
// it. Neither index is checked, so both must lie inside the grid.
std::string TConfigure::LoggingValueName(int row, int column) {
  return std::string(kLogRowNames[row]) + "Logging" + kLogColumnNames[column];
}

TConfigure::TConfigure(QWidget* owner, ConfigureHost& host) : Form(owner, QStringLiteral("Configure")), host_(host) {
  // With CustomizeWindowHint only the listed decorations are asked for: a title, a system menu and
  // a close button, but no minimize or maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetPosition(Position::OwnerFormCenter);
  SetClientSize(kClientWidth, kClientHeight);
  // Has to come before CreateComponents, which measures texts with this window's font to place its
  // columns.
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  CreateComponents();
  SetTexts();
  LayOutLoggingGrid();
  // Runs after SetTexts and LayOutLoggingGrid because both still move controls; measured earlier,
  // the window could come out too small for where they end up.
  FitToPages();
  // The splash counts this window as one part of the start-up where the
  // program's windows are made (ProgramWindows).
  ConfigurationScPageControl->State().SetActivePage(&ConferenceTabSheet->State());
}

TConfigure::~TConfigure() {
  // Cleared only when it points to this very window, so destroying another instance does not take
  // the pointer away from the one in use.
  if (Configure == this) Configure = nullptr;
}

// Creates every control of the dialog and binds the handlers at the end. The tab sheets come
// first, since the page parts below use them as parents. Only geometry and fixed limits are set
// here; the values come with FormShow, and the captions of tabs, buttons and most group boxes with
// SetTexts.
void TConfigure::CreateComponents() {
  ConfigurationScPageControl = new TScPageControlWidget(this, QStringLiteral("ConfigurationScPageControl"));
  ConfigurationScPageControl->setGeometry(4, 4, kClientWidth - 8, kClientHeight - 44);
  TScPageControl& pages = ConfigurationScPageControl->State();
  pages.SetBoldCurrentTab(true);
  pages.TextColors().SetSelected(clRed);
  pages.SetTabHeight(19);
  // A sheet is created as a child of the dialog and then attached to the page control, the same
  // way for each page.
  auto page = [this](const char* name) {
    auto* sheet = new TScTabSheetWidget(this, QString::fromLatin1(name));
    sheet->SetPageControl(ConfigurationScPageControl);
    return sheet;
  };
  ConferenceTabSheet = page("ConferenceTabSheet");
  VotingTabSheet = page("VotingTabSheet");
  HardwareTabSheet = page("HardwareTabSheet");
  SoftwareTabSheet = page("SoftwareTabSheet");
  SecurityTabSheet = page("SecurityTabSheet");
  AttendanceTabSheet = page("AttendanceTabSheet");
  LoggingTabSheet = page("LoggingTabSheet");
  SoundEffectsTabSheet = page("SoundEffectsTabSheet");

  OK = new Button(this, QStringLiteral("OK"));
  OK->setGeometry(kClientWidth - 170, kClientHeight - 34, 75, 25);
  OK->SetDefault(true);
  // The two buttons close the dialog through their modal results, but FormCloseQuery can still
  // refuse while KeepSettingsOpen is set.
  OK->SetModalResult(kModalOk);
  Cancel = new Button(this, QStringLiteral("Cancel"));
  Cancel->setGeometry(kClientWidth - 85, kClientHeight - 34, 75, 25);
  Cancel->SetModalResult(kModalCancel);
  // Makes this the button that Escape stands for. The duration fields use Escape for themselves
  // and zero the key.
  Cancel->SetCancel(true);
  SelectWarningSoundFile = new OpenDialog(this, QStringLiteral("SelectWarningSoundFile"));
  // Two filters, everything first and sound files second; SelectWarningSoundClick picks the second
  // one by its number.
  SelectWarningSoundFile->SetFilter(QStringLiteral("----|*.*|Wav|*.wav"));
  TheScSelDirDialog = std::make_unique<TScSelDirDialog>();
  TheScSelDirDialog->Owner = this;
  TheScSelDirDialog->SetCenterToParent(true);

  CreateConferencePage();
  CreateVotingPage();

  // ---- Hardware ----
  QWidget* h = HardwareTabSheet;
  CommPortSelect = new TScGroupBox(h, QStringLiteral("CommPortSelect"));
  CommPortSelect->setGeometry(6, 2, 196, 70);
  formkit::MakeLabel(CommPortSelect, QStringLiteral("ComPortLabel"), QStringLiteral("COM"), 8, 22);
  ComPortScSpinEdit = new TScSpinEdit(CommPortSelect, QStringLiteral("ComPortScSpinEdit"));
  ComPortScSpinEdit->setGeometry(40, 19, 50, 21);
  // The limits come from the setting's own definition, so the control and the stored setting share
  // one range.
  ComPortScSpinEdit->State().SetMin(kComPortNumSetting.min);
  ComPortScSpinEdit->State().SetMax(kComPortNumSetting.max);
  formkit::MakeLabel(CommPortSelect, QStringLiteral("ComPortSettingsLabel"), QStringLiteral("9600, 8, N, 1"), 8, 46);
  // The order always, never, ask is the stored ShutDownMode 0, 1, 2.
  ShutDownModeRadioGroup = NewRadioGroup(h, "ShutDownModeRadioGroup", strTurnDelegateUnitOff,
                                         {strShutDownAlways, strShutDownNever, strShutDownAsk});
  ShutDownModeRadioGroup->setGeometry(210, 2, 196, 72);
  RestoreCentralUnitAtQuitCheckBox =
      NewCheckBox(h, "RestoreCentralUnitAtQuitCheckBox", strRestoreCentralUnitAtQuit, 6, 84, 300);
  CentralUnitIsDTMFCapableCheckBox =
      NewCheckBox(h, "CentralUnitIsDTMFCapableCheckBox", strCentralUnitDTMFCapable, 6, 106, 300);
  // This box is worded the other way round from its setting: ticked means the power switch is
  // disabled, while the setting says that power off is enabled. FormShow and PageValues each
  // negate the value.
  DisableDelegateUnitPowerSwitchCheckBox =
      NewCheckBox(h, "DisableDelegateUnitPowerSwitchCheckBox", strDisablePowerOff, 6, 128, 300);

  // ---- Program ----
  QWidget* p = SoftwareTabSheet;
  NewLabel(p, QStringLiteral("ReportHeaderLabel"), strReportHeader, 6, 10);
  ReportHeaderEdit = new Edit(p, QStringLiteral("ReportHeaderEdit"));
  ReportHeaderEdit->setGeometry(100, 6, 300, 21);
  ReportHeaderEdit->SetMaxLength(64);
  ShowNamesAtFreeArrivalCheckBox =
      NewCheckBox(p, "ShowNamesAtFreeArrivalCheckBox", strShowNamesAtFreeArrival, 6, 38, 300);
  OnlyShowMainDisplayDuringVoteCheckBox =
      NewCheckBox(p, "OnlyShowMainDisplayDuringVoteCheckBox", strOnlyShowMainDisplayDuringVote, 6, 60, 300);
  ShowMatterOrderCheckBox = NewCheckBox(p, "ShowMatterOrderCheckBox", strShowMatterOrder, 6, 82, 300);
  AllowWindowsToShutdownApplicationCheckBox =
      NewCheckBox(p, "AllowWindowsToShutdownApplicationCheckBox", strAllowSystemShutdown, 6, 104, 300);
  AutoStartConferenceAtApplicationStartCheckBox =
      NewCheckBox(p, "AutoStartConferenceAtApplicationStartCheckBox", strAutomaticConference, 6, 126, 300);

  // ---- Security ----
  QWidget* s = SecurityTabSheet;
  NewLabel(s, QStringLiteral("PasswordLabel"), strPasswordLabel, 6, 10);
  PasswordEdit = new Edit(s, QStringLiteral("PasswordEdit"));
  PasswordEdit->setGeometry(130, 6, 150, 21);
  NewLabel(s, QStringLiteral("ConfirmPasswordLabel"), strConfirmPassword, 6, 36);
  ConfirmPasswordEdit = new Edit(s, QStringLiteral("ConfirmPasswordEdit"));
  ConfirmPasswordEdit->setGeometry(130, 32, 150, 21);
  // Both fields get the same length limit, so the confirmation can hold whatever the password
  // field holds, and both hide what is typed.
  for (Edit* e : {PasswordEdit, ConfirmPasswordEdit}) {
    e->SetMaxLength(kMaxPasswordLength);
    e->SetPasswordChar(QLatin1Char('*'));
  }
  OnePasswordIsEnoughCheckBox = NewCheckBox(s, "OnePasswordIsEnoughCheckBox", strOnePasswordIsEnough, 6, 60, 300);
  ProtectItemGroupBox = new TScGroupBox(s, QStringLiteral("ProtectItemGroupBox"));
  ProtectItemGroupBox->setGeometry(6, 84, 300, 122);
  ProtectAudioVideoSettingsCheckBox =
      NewCheckBox(ProtectItemGroupBox, "ProtectAudioVideoSettingsCheckBox", strProtectAudioVideo, 8, 18, 280);
  ProtectConnectIDRollCallCheckBox =
      NewCheckBox(ProtectItemGroupBox, "ProtectConnectIDRollCallCheckBox", strProtectConnectID, 8, 38, 280);
  ProtectDelegateDatabaseCheckBox =
      NewCheckBox(ProtectItemGroupBox, "ProtectDelegateDatabaseCheckBox", strProtectDelegateDatabase, 8, 58, 280);
  ProtectSeatingTableCheckBox =
      NewCheckBox(ProtectItemGroupBox, "ProtectSeatingTableCheckBox", strProtectSeatingTable, 8, 78, 280);
  ProtectDatabaseManagerCheckBox =
      NewCheckBox(ProtectItemGroupBox, "ProtectDatabaseManagerCheckBox", strProtectDatabaseManager, 8, 98, 280);

  // ---- Attendance ----
  QWidget* a = AttendanceTabSheet;
  AutoAttendNoneRadioButton = new RadioButton(a, QStringLiteral("AutoAttendNoneRadioButton"));
  AutoAttendNoneRadioButton->setGeometry(6, 6, 200, 17);
  AutoAttendRITA30RadioButton = new RadioButton(a, QStringLiteral("AutoAttendRITA30RadioButton"));
  AutoAttendRITA30RadioButton->setGeometry(6, 26, 200, 17);
  RITA30GroupBox = new TScGroupBox(a, QStringLiteral("RITA30GroupBox"));
  RITA30GroupBox->setGeometry(6, 48, 400, 96);
  NewLabel(RITA30GroupBox, QStringLiteral("Rita30FilePathLabel"), strAttendanceFilePath, 8, 20);
  Rita30FilePathEdit = new Edit(RITA30GroupBox, QStringLiteral("Rita30FilePathEdit"));
  Rita30FilePathEdit->setGeometry(130, 16, 230, 21);
  // Read-only, so a path gets in from the settings or through the folder dialog, which adds the
  // trailing slash. A double click on the field opens that dialog too, through eventFilter.
  Rita30FilePathEdit->SetReadOnly(true);
  Rita30FilePathSelectButton = formkit::MakeButton(RITA30GroupBox, QStringLiteral("Rita30FilePathSelectButton"),
                                                   QStringLiteral("..."), 364, 16, 26, 21);
  NewLabel(RITA30GroupBox, QStringLiteral("Rita30FileNameLabel"), strAttendanceFileName, 8, 44);
  Rita30FileNameEdit = new Edit(RITA30GroupBox, QStringLiteral("Rita30FileNameEdit"));
  Rita30FileNameEdit->setGeometry(130, 40, 230, 21);
  NewLabel(RITA30GroupBox, QStringLiteral("Rita30DepartTerminalLabel"), strDepartureTerminal, 8, 68);
  Rita30DepartTerminalEdit = new Edit(RITA30GroupBox, QStringLiteral("Rita30DepartTerminalEdit"));
  Rita30DepartTerminalEdit->setGeometry(130, 64, 230, 21);
  NewLabel(a, QStringLiteral("FeeModeLabel"), strFeeMethod, 6, 156);
  // Individual is stored as 0, concatenated as 1.
  FeeModeComboBox = NewListBox(a, "FeeModeComboBox", {strFeeIndividual, strFeeConcatenated});
  FeeModeComboBox->setGeometry(100, 152, 120, 21);
  FeeAudienceRadioGroup = NewRadioGroup(a, "FeeAudienceRadioGroup", strFeeAudience, {strFeeServing, strFeeAllPresent});
  FeeAudienceRadioGroup->setGeometry(230, 148, 176, 54);

  CreateLoggingPage();

  // ---- Sound ----
  QWidget* so = SoundEffectsTabSheet;
  NewLabel(so, QStringLiteral("ShowSelectedSoundLabel"), strWarningSound, 6, 10);
  ShowSelectedSound = new Edit(so, QStringLiteral("ShowSelectedSound"));
  ShowSelectedSound->setGeometry(110, 6, 250, 21);
  // Shows only the file's name; the full path is kept in ChosenWarningSoundFile. Read-only,
  // because a typed name would have no folder to go with it.
  ShowSelectedSound->SetReadOnly(true);
  SelectWarningSound =
      formkit::MakeButton(so, QStringLiteral("SelectWarningSound"), QStringLiteral("..."), 364, 6, 26, 21);
  PlayWarningSoundCheck = NewCheckBox(so, "PlayWarningSoundCheck", strUseWarningSound, 6, 36);

  // Bound last, when each control the handlers refer to exists. Setting up the limits and list
  // entries above therefore runs none of them.
  BindHandlers();
}

// Lays out the busiest page in two columns computed from the translated texts instead of fixed
// positions. All widths are worked out first, then the controls are placed from top to bottom. The
// sizes written as numbers are minimums that apply while the texts are short; whatever grows
// beyond the page is caught later by FitToPages.
void TConfigure::CreateConferencePage() {
  QWidget* c = ConferenceTabSheet;
  // The left column: a label and its field per row, check boxes on rows of
  // their own. The fields start after the widest label and are as wide as
  // the widest list entry; the right column starts after them and is as wide
  // as its widest list needs.
  const QFontMetrics metrics = fontMetrics();
  auto textWidth = [&](int caption) { return metrics.horizontalAdvance(LabelText(caption)); };
  auto listWidth = [&](std::initializer_list<int> items) { return ListWidth(metrics, items); };
  int labelWidth = 0;
  // Must name every caption that goes through field below; a label left out here could run into
  // its field in a language with longer words.
  for (int id : {strChairmanUnit, strPriorityUnit, strPreConferenceUnit, strChairmanChannel, strNumberOfSpeakers,
                 strSpeakerListSize, strSpeakerListControl, strWarnAtTimeLeft})
    labelWidth = std::max(labelWidth, textWidth(id));
  const int fieldWidth = std::max({82, listWidth({strStealChannel, strBorrowChannel, strOwnChannel}),
                                   listWidth({strSpeakersOne, strSpeakersTwo, strSpeakersThree}),
                                   listWidth({strSpeakerListAutomatic, strSpeakerListManual})});
  // Left edge, start of the fields, start of the right column. With a widest label of 100 and
  // fields of 82 the fields start at max(128, 112) = 128 and the right column at 128 + 82 + 4 =
  // 214. With a label of 150 these move to 162 and 248.
  const int lx = 6, ex = std::max(128, lx + labelWidth + 6), rx = ex + fieldWidth + 4;
  const int rightLabelWidth = std::max(textWidth(strRightButtonDelegates), textWidth(strRightButtonChairman));
  const int rightListWidth = std::max({108, listWidth({strReplyFunctionItem, strNoFunctionItem, strTwoWithOneItem}),
                                       listWidth({strAsDelegate, strOverride})});
  const int rightListX = std::max(80, 6 + rightLabelWidth + 6);
  const int countListWidth =
      std::max(184, listWidth({strCountRecentInOrganisation, strCountRecentInConference, strCountAccumulated}));
  // The right column's width is the largest of its minimum and its two needs. At the smallest
  // sizes all three agree: 80 + 108 + 8, 184 + 12 and 196 itself.
  const int rw = std::max({196, rightListX + rightListWidth + 8, countListWidth + 12});
  int y = 4;
  // Places a label and its control on the current row and moves y on by 22. The calls must stay in
  // the order the rows are to appear, and the control must exist before it is passed in.
  auto field = [&](const char* labelName, int caption, QWidget* control) {
    NewLabel(c, QString::fromLatin1(labelName), caption, lx, y + 3);
    control->setGeometry(ex, y, fieldWidth, 21);
    y += 22;
  };
  // Like field, but for a check box across the whole left column, with a row height of 19. A
  // caption that needs more room still gets it, as NewCheckBox never goes below its hint.
  auto check = [&](const char* name, int caption) {
    CheckBox* box = NewCheckBox(c, name, caption, lx, y, rx - lx - 4);
    y += 19;
    return box;
  };
  ChairmanUnitEdit = NewNumberEdit(c, "ChairmanUnitEdit");
  field("ChairmanUnitLabel", strChairmanUnit, ChairmanUnitEdit);
  PriorityUnitEdit = NewNumberEdit(c, "PriorityUnitEdit");
  field("PriorityUnitLabel", strPriorityUnit, PriorityUnitEdit);
  UsePrioUnitAsPlatformMicCheckBox = check("UsePrioUnitAsPlatformMicCheckBox", strUseAsPlatformMic);
  PreConferenceUnitEdit = NewNumberEdit(c, "PreConferenceUnitEdit");
  field("PreConferenceUnitLabel", strPreConferenceUnit, PreConferenceUnitEdit);
  AllowUnitsPreConferenceCheckBox = check("AllowUnitsPreConferenceCheckBox", strAllowUnitsPreConference);
  // The first entry is stored as 0, the others follow as 1 and 2.
  ChairmanModeComboBox = NewListBox(c, "ChairmanModeComboBox", {strStealChannel, strBorrowChannel, strOwnChannel});
  field("ChairmanModeLabel", strChairmanChannel, ChairmanModeComboBox);
  NumberOfConcurrentSpeakersComboBox =
      NewListBox(c, "NumberOfConcurrentSpeakersComboBox", {strSpeakersOne, strSpeakersTwo, strSpeakersThree});
  field("NumberOfConcurrentSpeakersLabel", strNumberOfSpeakers, NumberOfConcurrentSpeakersComboBox);
  SpeakerListSizeEdit = NewNumberEdit(c, "SpeakerListSizeEdit");
  field("SpeakerListSizeLabel", strSpeakerListSize, SpeakerListSizeEdit);
  // Entry 1, manual, is the one that makes the privileged speakers box below usable; FormShow and
  // SpeakerListControlModeClick both test for it.
  SpeakerQueueControlComboBox =
      NewListBox(c, "SpeakerQueueControlComboBox", {strSpeakerListAutomatic, strSpeakerListManual});
  field("SpeakerQueueControlLabel", strSpeakerListControl, SpeakerQueueControlComboBox);
  PriviligedSpeakersAutomaticCheckBox = check("PriviligedSpeakersAutomaticCheckBox", strPrivilegedAutomatic);
  // A plain text field, because it holds a duration; typing and leaving are checked by the
  // DurationEdit handlers.
  WarnAtTimeEdit = new TScEdit(c, QStringLiteral("WarnAtTimeEdit"));
  field("WarnAtTimeLabel", strWarnAtTimeLeft, WarnAtTimeEdit);
  InterruptSpeakerCheck = check("InterruptSpeakerCheck", strInterruptSpeaker);
  LimitReplyTimeCheckBox = check("LimitReplyTimeCheckBox", strLimitReplyTime);
  DelegateRightKeyGroupBox = new TScGroupBox(c, QStringLiteral("DelegateRightKeyGroupBox"));
  DelegateRightKeyGroupBox->setGeometry(rx, 2, rw, 110);
  NewLabel(DelegateRightKeyGroupBox, QStringLiteral("RightKeyControlLabel"), strRightButtonDelegates, 6, 19);
  // The entry numbers carry rules in RightKeyControlComboBoxChange: 0 makes the reply list
  // controls usable, 2 asks for new enough firmware. Keep the order of these ids in step with it.
  RightKeyControlComboBox = NewListBox(DelegateRightKeyGroupBox, "RightKeyControlComboBox",
                                       {strReplyFunctionItem, strNoFunctionItem, strTwoWithOneItem});
  RightKeyControlComboBox->setGeometry(rightListX, 16, rightListWidth, 21);
  NewLabel(DelegateRightKeyGroupBox, QStringLiteral("ChairmanRightKeyLabel"), strRightButtonChairman, 6, 43);
  ChairmanRightKeyControlComboBox =
      NewListBox(DelegateRightKeyGroupBox, "ChairmanRightKeyControlComboBox", {strAsDelegate, strOverride});
  ChairmanRightKeyControlComboBox->setGeometry(rightListX, 40, rightListWidth, 21);
  ShowReplyListCheckBox =
      NewCheckBox(DelegateRightKeyGroupBox, "ShowReplyListCheckBox", strShowReplyList, 6, 64, rw - 12);
  NewLabel(DelegateRightKeyGroupBox, QStringLiteral("ReplyListSizeLabel"), strReplyListSize, 6, 87);
  ReplyListSizeEdit = NewNumberEdit(DelegateRightKeyGroupBox, "ReplyListSizeEdit");
  // Starts in line with the lists above, or further right if its own label is longer. The field is
  // 80 wide where the group allows it: with a group of 196 and a label of 120 it starts at 132 and
  // gets min(80, 56) = 56.
  const int replySizeX = std::max(rightListX, 6 + textWidth(strReplyListSize) + 6);
  ReplyListSizeEdit->setGeometry(replySizeX, 84, std::min(80, rw - replySizeX - 8), 21);

  LeaveListModeRadioGroup =
      NewRadioGroup(c, "LeaveListModeRadioGroup", strLeaveSpeakerList, {strStayInList, strLeaveList});
  // Usable only with central unit firmware 214 or later; FormShow decides this at each showing.
  LeaveListModeRadioGroup->setGeometry(rx, 114, rw, 54);
  UseGroupSpeakingTimeScCheckBox = NewCheckBox(c, "UseGroupSpeakingTimeScCheckBox", strUseGroupTime, rx, 172);
  GroupSpeakingTimeScGroupBox = new TScGroupBox(c, QStringLiteral("GroupSpeakingTimeScGroupBox"));
  // Enabled as a whole together with the box above it, so the controls inside need no enabling of
  // their own.
  GroupSpeakingTimeScGroupBox->setGeometry(rx, 190, rw, 86);
  NewLabel(GroupSpeakingTimeScGroupBox, QStringLiteral("UseGroupTimeCountModeLabel"), strCountingMode, 6, 18);
  UseGroupTimeCountModeScComboBox =
      NewListBox(GroupSpeakingTimeScGroupBox, "UseGroupTimeCountModeScComboBox",
                 {strCountRecentInOrganisation, strCountRecentInConference, strCountAccumulated});
  UseGroupTimeCountModeScComboBox->setGeometry(6, 34, rw - 12, 21);
  // Both boxes are created at the same place with a width of 0, which gives them exactly the width
  // of their captions. The test below needs those widths before it can place the second one.
  UseGroupSpeakingTimeInterruptSpeakerScCheckBox = NewCheckBox(
      GroupSpeakingTimeScGroupBox, "UseGroupSpeakingTimeInterruptSpeakerScCheckBox", strAutomaticInterrupt, 6, 60, 0);
  UseGroupSpeakingTimePreventSpeakerScCheckBox = NewCheckBox(
      GroupSpeakingTimeScGroupBox, "UseGroupSpeakingTimePreventSpeakerScCheckBox", strPreventSpeaker, 6, 60, 0);
  // The two boxes side by side where the group holds both, else one under the other.
  if (6 + UseGroupSpeakingTimeInterruptSpeakerScCheckBox->width() + 8 +
          UseGroupSpeakingTimePreventSpeakerScCheckBox->width() <=
      rw - 6) {
    // Set against the right edge of the group. In a group of 196 this branch is taken while the
    // two boxes together need at most 176 pixels.
    UseGroupSpeakingTimePreventSpeakerScCheckBox->move(rw - 6 - UseGroupSpeakingTimePreventSpeakerScCheckBox->width(),
                                                       60);
  } else {
    // One row of 19 further down, and the group grows from 86 to 104 to hold it.
    UseGroupSpeakingTimePreventSpeakerScCheckBox->move(6, 79);
    GroupSpeakingTimeScGroupBox->resize(rw, 104);
  }
}

// Lays out the voting page. The left part is mostly fixed, while the column beside the "no vote
// cast" group moves right when that group's items need more room. Captions of the automatic
// results group and the final place of the seat number field follow in SetTexts.
void TConfigure::CreateVotingPage() {
  QWidget* v = VotingTabSheet;
  VoteMode = NewRadioGroup(v, "VoteMode", strVotingMethod, {strVoteModeSimple, strVoteModeExtra});
  VoteMode->setGeometry(6, 2, 110, 54);
  VoteType = NewRadioGroup(v, "VoteType", strVotingType, {strVoteTypeOpenItem, strVoteTypeClosedItem});
  VoteType->setGeometry(122, 2, 110, 54);
  NewLabel(v, QStringLiteral("VoteTimeLabel"), strVotingTime, 240, 8);
  VoteTimeEdit = new TScEdit(v, QStringLiteral("VoteTimeEdit"));
  VoteTimeEdit->setGeometry(342, 5, 66, 21);
  NewLabel(v, QStringLiteral("VoteResultDisplayDelayLabel"), strVoteViewDelay, 240, 34);
  VoteResultDisplayDelayTimeEdit = new TScEdit(v, QStringLiteral("VoteResultDisplayDelayTimeEdit"));
  VoteResultDisplayDelayTimeEdit->setGeometry(342, 31, 66, 21);
  NoCastedVoteRadioGroup = NewRadioGroup(v, "NoCastedVoteRadioGroup", strNoCastedVote,
                                         {strNoCastedVoteReport, strNoCastedVoteAbsent, strNoCastedVoteAbstain});
  // The group as wide as its widest item; the column beside it after it.
  const int noCastWidth = std::max(200, RadioGroupWidth(*NoCastedVoteRadioGroup));
  NoCastedVoteRadioGroup->setGeometry(6, 60, noCastWidth, 72);
  // With the smallest group, 200 wide, the column starts at 6 + 200 + 6 = 212; a group of 240
  // pushes it to 252, so the two do not overlap.
  const int vx = std::max(212, 6 + noCastWidth + 6);
  const int vw = std::max(196, ListWidth(fontMetrics(), {strOrganisationSummaryNever, strOrganisationSummaryOpen,
                                                         strOrganisationSummaryBoth}));
  EmphasizeManualVoteResultCheckBox =
      NewCheckBox(v, "EmphasizeManualVoteResultCheckBox", strEmphasizeManualVoteResult, vx, 64, vw);
  ExcludeAbsentFromVoteResultCheckBox =
      NewCheckBox(v, "ExcludeAbsentFromVoteResultCheckBox", strExcludeAbsentFromVoteResult, vx, 84, vw);
  NewLabel(v, QStringLiteral("IncludeOrganisationSummaryLabel"), strIncludeOrganisationSummary, vx, 106);
  IncludeOrganisationSummaryInVoteResultScComboBox =
      NewListBox(v, "IncludeOrganisationSummaryInVoteResultScComboBox",
                 {strOrganisationSummaryNever, strOrganisationSummaryOpen, strOrganisationSummaryBoth});
  IncludeOrganisationSummaryInVoteResultScComboBox->setGeometry(vx, 122, vw, 21);
  SeatOverNoVoteLabelOne = NewLabel(v, QStringLiteral("SeatOverNoVoteLabelOne"), strSeatOverNoVoteOne, 6, 142);
  SeatOverNoVoteScNumericEdit = NewNumberEdit(v, "SeatOverNoVoteScNumericEdit");
  // Only the size is set here. The field stands between two labels whose widths depend on their
  // texts, so SetTexts moves it and the second label into place.
  SeatOverNoVoteScNumericEdit->resize(50, 21);
  SeatOverNoVoteLabelTwo = NewLabel(v, QStringLiteral("SeatOverNoVoteLabelTwo"), strSeatOverNoVoteTwo, 6, 142);
  AutomaticVoteResultGroupBox = new TScGroupBox(v, QStringLiteral("AutomaticVoteResultGroupBox"));
  AutomaticVoteResultGroupBox->setGeometry(6, 168, 402, 84);
  // Two columns, printing at 8 and exporting at 204, with one row per kind of report. All six
  // boxes share the one mark mAutoResults, so changing one of them marks the whole set.
  AutoShortResultPrintCheckBox =
      NewCheckBox(AutomaticVoteResultGroupBox, "AutoShortResultPrintCheckBox", strPrintShortResult, 8, 18);
  AutoShortResultExportCheckBox =
      NewCheckBox(AutomaticVoteResultGroupBox, "AutoShortResultExportCheckBox", strExportShortResult, 204, 18);
  AutoLongByNameResultPrintCheckBox =
      NewCheckBox(AutomaticVoteResultGroupBox, "AutoLongByNameResultPrintCheckBox", strPrintLongResultByName, 8, 38);
  AutoLongByNameResultExportCheckBox = NewCheckBox(AutomaticVoteResultGroupBox, "AutoLongByNameResultExportCheckBox",
                                                   strExportLongResultByName, 204, 38);
  AutoLongBySeatResultPrintCheckBox =
      NewCheckBox(AutomaticVoteResultGroupBox, "AutoLongBySeatResultPrintCheckBox", strPrintLongResultBySeat, 8, 58);
  AutoLongBySeatResultExportCheckBox = NewCheckBox(AutomaticVoteResultGroupBox, "AutoLongBySeatResultExportCheckBox",
                                                   strExportLongResultBySeat, 204, 58);
}

// Builds the logging page with a grid of check boxes, one row per subject and one column per
// option. Only the rows' heights are final here; LayOutLoggingGrid works out where the columns go
// once the labels have their widths.
void TConfigure::CreateLoggingPage() {
  QWidget* l = LoggingTabSheet;
  LoggingEnabledCheckBox = NewCheckBox(l, "LoggingEnabledCheckBox", strEnableLogging, 6, 6);
  // Same order as kLogRowNames: the index r picks the caption here and the value name there, so a
  // row must be added to both at the same place.
  const int rowCaptions[kLogRows] = {strLogRowSystem, strLogRowConference, strLogRowVoting, strLogRowAttendance,
                                     strLogRowCameraSystem};
  // Same order as kLogColumnNames, for the same reason.
  const int columnCaptions[kLogColumns] = {strLogColumnEnabled, strLogColumnDetailed, strLogColumnToFile,
                                           strLogColumnToSerialPort};
  for (int r = 0; r < kLogRows; ++r)
    LoggingRowLabels[r] = NewLabel(l, QString::fromLatin1(kLogRowNames[r]) + QStringLiteral("LoggingLabel"),
                                   rowCaptions[r], 12, 50 + r * 20);
  for (int col = 0; col < kLogColumns; ++col)
    LoggingColumnLabels[col] = NewLabel(l, QString::fromLatin1(kLogColumnNames[col]) + QStringLiteral("LoggingLabel"),
                                        columnCaptions[col], 0, 30);
  for (int r = 0; r < kLogRows; ++r)
    for (int col = 0; col < kLogColumns; ++col) {
      // Without a caption, since the row and column labels name it. The component name comes from
      // the value name, as in "VotingLoggingToFileCheckBox".
      auto* box = new CheckBox(l, QString::fromStdString(LoggingValueName(r, col)) + QStringLiteral("CheckBox"));
      box->setGeometry(0, 50 + r * 20, 16, 17);
      // Kept by row and column, so that loading, reading and enabling can run over the grid with
      // the same two indexes.
      LoggingCheckBoxes[r][col] = box;
    }
  NewLabel(l, QStringLiteral("LoggingSerialPortLabel"), strLogSerialPortNumber, 12, 156);
  formkit::MakeLabel(l, QStringLiteral("LoggingComLabel"), QStringLiteral("COM"), 140, 156);
  LoggingSerialPortScSpinEdit = new TScSpinEdit(l, QStringLiteral("LoggingSerialPortScSpinEdit"));
  LoggingSerialPortScSpinEdit->setGeometry(170, 153, 50, 21);
  // The range is taken from the setting's definition, as for the central unit's port.
  LoggingSerialPortScSpinEdit->State().SetMin(kLoggingToSerialPortNumberSetting.min);
  LoggingSerialPortScSpinEdit->State().SetMax(kLoggingToSerialPortNumberSetting.max);
  formkit::MakeLabel(l, QStringLiteral("LoggingLineLabel"), QStringLiteral("9600, 8, N, 1"), 228, 156);
  NewLabel(l, QStringLiteral("LoggingStorageFolderLabel"), strLogFileLocation, 12, 184);
  LoggingStorageFolderScEdit = new TScEdit(l, QStringLiteral("LoggingStorageFolderScEdit"));
  LoggingStorageFolderScEdit->setGeometry(120, 181, 250, 21);
  ConfigLoggingSelDirButton =
      formkit::MakeButton(l, QStringLiteral("ConfigLoggingSelDirButton"), QStringLiteral("..."), 374, 181, 26, 21);
  LogToConsoleCheckBox = NewCheckBox(l, "LogToConsoleCheckBox", strLogToConsole, 12, 210);
}

// Connects the controls to their marks and to the few handlers that do more. Most handlers only
// note that a setting was touched; values are read later, all at once, by PageValues. A new
// control needs a handler here, or a change to it leaves no mark.
void TConfigure::BindHandlers() {
  OnShow = [this](QObject* sender) { FormShow(sender); };
  OnCloseQuery = [this](QObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OK->OnClick = [this](QObject* sender) { OKClick(sender); };
  Cancel->OnClick = [this](QObject* sender) { CancelClick(sender); };

  // Handlers that only mark their setting; those marking "unless loading"
  // keep still while FormShow fills the controls.
  auto markUnlessLoading = [this](Mark m) {
    // The mark is copied into the handler, since the handler lives on long after this function has
    // returned.
    return [this, m](QObject*) {
      if (!SettingsLoading) SetMark(m);
    };
  };
  // These also mark while the controls are being filled. That does no harm, because FormShow
  // clears the marks after the last value is loaded.
  auto markAlways = [this](Mark m) { return [this, m](QObject*) { SetMark(m); }; };
  ChairmanModeComboBox->State().OnChange = markUnlessLoading(mChairmanMode);
  VoteMode->OnChange = markUnlessLoading(mVoteMode);
  VoteType->OnChange = markUnlessLoading(mVoteType);
  PlayWarningSoundCheck->OnClick = markUnlessLoading(mPlayWarningSound);
  InterruptSpeakerCheck->OnClick = markUnlessLoading(mInterruptSpeaker);
  ShutDownModeRadioGroup->OnChange = markUnlessLoading(mShutDownMode);
  RestoreCentralUnitAtQuitCheckBox->OnClick = markUnlessLoading(mRestoreCentralUnitAtQuit);
  NumberOfConcurrentSpeakersComboBox->State().OnChange = markUnlessLoading(mNumberOfConcurrentSpeakers);
  PriviligedSpeakersAutomaticCheckBox->OnClick = markUnlessLoading(mPrivilegedSpeakers);
  DisableDelegateUnitPowerSwitchCheckBox->OnClick = markUnlessLoading(mDisableDelegateUnitPowerSwitch);
  ProtectAudioVideoSettingsCheckBox->OnClick = markUnlessLoading(mProtectAudioVideo);
  ProtectConnectIDRollCallCheckBox->OnClick = markUnlessLoading(mProtectConnectID);
  ProtectDelegateDatabaseCheckBox->OnClick = markUnlessLoading(mProtectDelegateDatabase);
  ProtectSeatingTableCheckBox->OnClick = markUnlessLoading(mProtectSeatingTable);
  ProtectDatabaseManagerCheckBox->OnClick = markUnlessLoading(mProtectDatabaseManager);
  OnePasswordIsEnoughCheckBox->OnClick = markUnlessLoading(mOnePasswordIsEnough);
  EmphasizeManualVoteResultCheckBox->OnClick = markUnlessLoading(mEmphasizeManualVoteResult);
  for (CheckBox* box :
       {AutoShortResultPrintCheckBox, AutoShortResultExportCheckBox, AutoLongByNameResultPrintCheckBox,
        AutoLongByNameResultExportCheckBox, AutoLongBySeatResultPrintCheckBox, AutoLongBySeatResultExportCheckBox})
    box->OnClick = markUnlessLoading(mAutoResults);
  SeatOverNoVoteScNumericEdit->State().OnChange = markUnlessLoading(mSeatOverNoVote);
  NoCastedVoteRadioGroup->OnChange = markUnlessLoading(mNoCastedVote);
  ExcludeAbsentFromVoteResultCheckBox->OnClick = markUnlessLoading(mExcludeAbsent);
  IncludeOrganisationSummaryInVoteResultScComboBox->State().OnChange = markUnlessLoading(mOrganisationSummary);
  // Besides the mark, a change of port keeps the chosen number and sets PortNumberChanged. The
  // early return matters: FormShow sets the same control from the port in use, which must not look
  // like a change.
  ComPortScSpinEdit->State().OnChange = [this](QObject*) {
    if (SettingsLoading) return;
    SelectedPortNumber = ComPortScSpinEdit->State().IntValue();
    PortNumberChanged = true;
    SetMark(mPortNumber);
  };
  for (TScNumericEdit* edit :
       {ChairmanUnitEdit, PriorityUnitEdit, PreConferenceUnitEdit, SpeakerListSizeEdit, ReplyListSizeEdit})
    edit->State().OnChange = [this, edit](QObject*) {
      if (!SettingsLoading) SetEditMark(edit, true);
    };
  // The lines from here to the end of the group mark without looking at SettingsLoading and so
  // depend on the clearing in FormShow.
  LimitReplyTimeCheckBox->OnClick = markAlways(mLimitReplyTime);
  ShowReplyListCheckBox->OnClick = markAlways(mShowReplyList);
  FeeModeComboBox->State().OnChange = markAlways(mFeeMethod);
  ShowNamesAtFreeArrivalCheckBox->OnClick = markAlways(mShowNamesAtFreeArrival);
  OnlyShowMainDisplayDuringVoteCheckBox->OnClick = markAlways(mOnlyShowMainDisplayDuringVote);
  ShowMatterOrderCheckBox->OnClick = markAlways(mShowMatterOrder);
  FeeAudienceRadioGroup->OnChange = markAlways(mFeeAudience);
  AllowUnitsPreConferenceCheckBox->OnClick = markAlways(mAllowUnitsPreConference);
  UsePrioUnitAsPlatformMicCheckBox->OnClick = markAlways(mUsePrioUnitAsPlatformMic);
  AllowWindowsToShutdownApplicationCheckBox->OnClick = markAlways(mAllowWindowsToShutdown);
  AutoStartConferenceAtApplicationStartCheckBox->OnClick = markAlways(mAutoStartConference);
  CentralUnitIsDTMFCapableCheckBox->OnClick = markAlways(mDTMFCapable);
  LeaveListModeRadioGroup->OnChange = markAlways(mLeaveListMode);
  ChairmanRightKeyControlComboBox->State().OnChange = markAlways(mChairmanRightKey);
  UseGroupSpeakingTimePreventSpeakerScCheckBox->OnClick = markAlways(mGroupTimePrevent);
  UseGroupSpeakingTimeInterruptSpeakerScCheckBox->OnClick = markAlways(mGroupTimeInterrupt);
  UseGroupTimeCountModeScComboBox->State().OnChange = markAlways(mGroupTimeCountMode);
  // The file name and the departure terminal are typed, so they mark on change. The folder is
  // read-only and is marked by its button's handler instead. All three share one mark.
  Rita30FileNameEdit->OnChange = markAlways(mAutomaticAttendance);
  Rita30DepartTerminalEdit->OnChange = markAlways(mAutomaticAttendance);

  SpeakerQueueControlComboBox->State().OnChange = [this](QObject* s) { SpeakerListControlModeClick(s); };
  UseGroupSpeakingTimeScCheckBox->OnClick = [this](QObject* s) { UseGroupSpeakingTimeScCheckBoxClick(s); };
  AutoAttendNoneRadioButton->OnClick = [this](QObject* s) { AutoAttendNoneRadioButtonClick(s); };
  // Both radio buttons use the same handler, which asks the second button for its state and so
  // gives the right result for either.
  AutoAttendRITA30RadioButton->OnClick = [this](QObject* s) { AutoAttendNoneRadioButtonClick(s); };
  RightKeyControlComboBox->State().OnChange = [this](QObject* s) { RightKeyControlComboBoxChange(s); };
  LoggingEnabledCheckBox->OnClick = [this](QObject* s) { LoggingEnabledCheckBoxClick(s); };
  for (int r = 0; r < kLogRows; ++r)
    for (int col = 0; col < kLogColumns; ++col)
      LoggingCheckBoxes[r][col]->OnClick = [this, r, col](QObject*) {
        // Each box marks the logging settings, but "Detailed" stops there: nothing else is enabled
        // or disabled by it, while the other columns decide which controls are usable.
        SetMark(mLogging);
        if (col != kLogDetailed) LoggingRowClick(r);
      };
  LoggingSerialPortScSpinEdit->State().OnChange = markAlways(mLogging);
  LoggingStorageFolderScEdit->State().OnChange = markAlways(mLogging);
  LogToConsoleCheckBox->OnClick = markAlways(mLogging);
  Rita30FilePathSelectButton->OnClick = [this](QObject* s) { Rita30FilePathSelectButtonClick(s); };
  ConfigLoggingSelDirButton->OnClick = [this](QObject* s) { ConfigLoggingSelDirButtonClick(s); };
  SelectWarningSound->OnClick = [this](QObject* s) { SelectWarningSoundClick(s); };
  SelectWarningSoundFile->OnSelectionChange = [this](const QString& f) { SelectWarningSoundFileSelectionChange(f); };
  // Both fields are watched so that a double click opens their chooser; see eventFilter.
  ShowSelectedSound->installEventFilter(this);
  Rita30FilePathEdit->installEventFilter(this);

  // The durations: digits and ':' only, Escape puts the setting back, the
  // check on leaving; any change marks them (the apply checks them again).
  for (TScEdit* edit : {WarnAtTimeEdit, VoteTimeEdit, VoteResultDisplayDelayTimeEdit}) {
    // The field is captured by value, so that the one handler can tell which of the three
    // durations it is dealing with.
    edit->State().OnKeyPress = [this, edit](QObject*, char32_t& key) { DurationEditKeyPress(edit, key); };
    edit->OnExit = [this, edit](QObject*) { DurationEditExit(edit); };
  }
  WarnAtTimeEdit->State().OnChange = markUnlessLoading(mForewarningTime);
  VoteTimeEdit->State().OnChange = markUnlessLoading(mVoteTime);
  VoteResultDisplayDelayTimeEdit->State().OnChange = markUnlessLoading(mVoteResultDisplayDelay);
}

// Puts the translated texts on what CreateComponents left without one. It also finishes the seat
// number row, whose layout depends on the widths of two labels.
void TConfigure::SetTexts() {
  SetCaption(LoadStr(strSettingsCaption2000));
  OK->SetCaption(LoadStr(strSettingsOk));
  Cancel->SetCaption(LoadStr(strSettingsCancel));
  SelectWarningSoundFile->SetTitle(LoadStr(strSelectSoundFile));
  const std::pair<TScTabSheetWidget*, int> captions[] = {
      {ConferenceTabSheet, strPageConference}, {VotingTabSheet, strPageVoting},
      {HardwareTabSheet, strPageHardware},     {SoftwareTabSheet, strPageProgram},
      {SecurityTabSheet, strPageSecurity},     {AttendanceTabSheet, strPageAttendance},
      {LoggingTabSheet, strPageLogging},       {SoundEffectsTabSheet, strPageSound}};
  // Each tab takes its caption from the table above, so a new page needs a line there as well as
  // in CreateComponents and FitToPages.
  for (const auto& [sheet, id] : captions) sheet->State().SetCaption(LoadStr(id).toStdString());
  DelegateRightKeyGroupBox->State().SetCaption(LoadStr(strRightButton).toStdString());
  GroupSpeakingTimeScGroupBox->State().SetCaption(LoadStr(strGroupTime).toStdString());
  AutomaticVoteResultGroupBox->State().SetCaption(LoadStr(strAutomaticVoteResult).toStdString());
  CommPortSelect->State().SetCaption(LoadStr(strCommunication).toStdString());
  ProtectItemGroupBox->State().SetCaption(LoadStr(strProtect).toStdString());
  AutoAttendNoneRadioButton->SetCaption(LoadStr(strNoAutomaticAttendance));
  AutoAttendRITA30RadioButton->SetCaption(QStringLiteral("&RITA 3.0"));
  // The folder dialog is shared by the attendance folder and the log folder, so its texts are set
  // once here and only its starting folder changes per use.
  TheScSelDirDialog->Caption = LoadStr(strSelectFolder).toStdString();
  TheScSelDirDialog->Prompt = LoadStr(strFolderName);
  TheScSelDirDialog->PromptFolders = LoadStr(strFolders);
  TheScSelDirDialog->CaptionOK = LoadStr(strOk62).toStdString();
  TheScSelDirDialog->CaptionCancel = LoadStr(strCancel63).toStdString();
  // The seat edit sits between its two labels.
  SeatOverNoVoteScNumericEdit->move(SeatOverNoVoteLabelOne->x() + SeatOverNoVoteLabelOne->width() + 4,
                                    SeatOverNoVoteLabelOne->y() - 3);
  // Follows the field just moved, so the order of these two moves matters. With a first label 100
  // wide at 6, the field goes to 110 and, being 50 wide, puts this label at 164.
  SeatOverNoVoteLabelTwo->move(SeatOverNoVoteScNumericEdit->x() + SeatOverNoVoteScNumericEdit->width() + 4,
                               SeatOverNoVoteLabelOne->y());
}

void TConfigure::FitToPages() {
  // The designed size, grown where a page's controls, sized to their texts,
  // need more room than it gives.
  // The pages are hidden while the dialog is built: their room is the page
  // control's client area at its designed size.
  for (QWidget* widget : findChildren<QWidget*>())
    if (auto* group = dynamic_cast<TScRadioGroup*>(widget))
      group->resize(group->width(), std::max(group->height(), RadioGroupHeight(*group)));
  // The page control is told its size and made to lay itself out now; otherwise the client area
  // read below could still be that of an earlier layout. The radio groups were grown before this,
  // so that their new heights are part of the measuring.
  TScPageControl& pages = ConfigurationScPageControl->State();
  pages.SetSize(ConfigurationScPageControl->width(), ConfigurationScPageControl->height());
  pages.UpdateLayoutIfDirty();
  const Rect area = pages.GetClientArea();
  int wider = 0, taller = 0;
  for (TScTabSheetWidget* page : {ConferenceTabSheet, VotingTabSheet, HardwareTabSheet, SoftwareTabSheet,
                                  SecurityTabSheet, AttendanceTabSheet, LoggingTabSheet, SoundEffectsTabSheet}) {
    // Direct children only: controls inside a group box have coordinates relative to that box, and
    // the box itself is measured.
    for (QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      // Separate windows, such as a popup, take up no room on the page.
      if (control->isWindow()) continue;
      // right() is the last pixel inside the control, hence the + 1, and 6 pixels stay free beside
      // it. A control at 6 with a width of 400 needs 6 + 400 + 6 = 412; on an area 400 wide the
      // window has to grow by 12. The height works the same way with 4 pixels free.
      wider = std::max(wider, control->geometry().right() + 1 + 6 - area.Width());
      taller = std::max(taller, control->geometry().bottom() + 1 + 4 - area.Height());
    }
  }
  // Everything fits: the designed size stays and nothing is moved.
  if (wider <= 0 && taller <= 0) return;
  // Each direction grows on its own; a negative value, meaning spare room, must not shrink the
  // window.
  const int width = kClientWidth + std::max(0, wider), height = kClientHeight + std::max(0, taller);
  SetClientSize(width, height);
  ConfigurationScPageControl->setGeometry(4, 4, width - 8, height - 44);
  // The same distances from the right and lower edges as in CreateComponents; change both places
  // together.
  OK->move(width - 170, height - 34);
  Cancel->move(width - 85, height - 34);
}

void TConfigure::LayOutLoggingGrid() {
  // The "Enabled" column centred at the row labels' left + widest + 40, each
  // further column 16 pixels right of the one before; every box of a column
  // centred under its label.
  int widest = 0;
  for (Label* label : LoggingRowLabels) widest = std::max(widest, label->width());
  const int rowLeft = LoggingRowLabels[0]->x();
  // Half the label's width is taken off so that its middle, not its left edge, lands on the
  // column's centre. With labels from 12, a widest one of 80 and a heading 40 wide, the heading
  // starts at 12 + 80 + 40 - 20 = 112 and is centred on 132.
  int left = rowLeft + widest + 40 - LoggingColumnLabels[0]->width() / 2;
  for (int col = 0; col < kLogColumns; ++col) {
    Label* label = LoggingColumnLabels[col];
    label->move(left, label->y());
    for (int r = 0; r < kLogRows; ++r) {
      CheckBox* box = LoggingCheckBoxes[r][col];
      // Two pixels right of the exact middle: under the heading at 112 with a width of 40, a box
      // 16 wide goes to 112 + 20 + 2 - 8 = 126.
      box->move(label->x() + label->width() / 2 + 2 - box->width() / 2, box->y());
    }
    // The next column starts after this label, so long headings push the later columns to the
    // right. In the example it starts at 112 + 40 + 16 = 168.
    left = label->x() + label->width() + 16;
  }
}

// Some number fields carry their mark on the control itself, as a "Tag" property of 1. A field
// that never had the property reads as 0 and so as not marked.
bool TConfigure::EditMarked(const QWidget* edit) { return edit->property("Tag").toInt() == 1; }
void TConfigure::SetEditMark(QWidget* edit, bool on) { edit->setProperty("Tag", on ? 1 : 0); }

// Tells which marks live as a tag on a number field. Null means that the mark is kept somewhere
// else, so a new tagged field must be added here as well as to the loops in BindHandlers and
// FormShow.
QWidget* TConfigure::TaggedEdit(Mark mark) const {
  switch (mark) {
    case mChairmanUnit: return ChairmanUnitEdit;
    case mPriorityUnit: return PriorityUnitEdit;
    case mPreConferenceUnit: return PreConferenceUnitEdit;
    case mSpeakerListSize: return SpeakerListSizeEdit;
    case mReplyListSize: return ReplyListSizeEdit;
    default: return nullptr;
  }
}

// Tells which marks are the modified flag of a text field. These need no handler: typing sets the
// flag, and only text set by the program needs it to be adjusted by hand.
Edit* TConfigure::ModifiedEdit(Mark mark) const {
  switch (mark) {
    case mReportHeader: return ReportHeaderEdit;
    case mWarningSoundFile: return ShowSelectedSound;
    case mPassword: return PasswordEdit;
    case mConfirmPassword: return ConfirmPasswordEdit;
    default: return nullptr;
  }
}

bool TConfigure::Marked(Mark mark) const {
  // A mark has exactly one home, looked for in the same order as in PutMark: the field's tag, the
  // field's modified flag, then the marks_ array. Reading marks_ directly would miss the first two
  // kinds.
  if (const QWidget* edit = TaggedEdit(mark)) return EditMarked(edit);
  if (const Edit* edit = ModifiedEdit(mark)) return edit->isModified();
  return marks_[mark];
}

void TConfigure::SetMark(Mark mark) { PutMark(mark, true); }
void TConfigure::ClearMark(Mark mark) { PutMark(mark, false); }

// The one place that writes a mark, whatever its home, so that SetMark, ClearMark and Marked agree
// on where it is.
void TConfigure::PutMark(Mark mark, bool on) {
  if (QWidget* edit = TaggedEdit(mark))
    SetEditMark(edit, on);
  else if (Edit* edit = ModifiedEdit(mark))
    edit->setModified(on);
  else
    marks_[mark] = on;
}

void TConfigure::UncheckWarningSound() {
  PlayWarningSoundCheck->SetChecked(false);
  // Marked explicitly, so the change is recorded even if unticking by the program runs no handler
  // or happens while loading.
  SetMark(mPlayWarningSound);
}

// Takes a snapshot of all controls, changed or not, and alters nothing. The values are as entered:
// ranges are not checked, and the two passwords are not compared. Which of them were changed has
// to be asked through Marked.
ConfigureValues TConfigure::PageValues() const {
  auto number = [](TScNumericEdit* edit) { return edit->IntegerValue(); };
  auto entry = [](TScComboBoxWidget* box) { return box->State().ItemIndex(); };
  // The text is parsed as it stands, even if the check on leaving the field refused it.
  auto seconds = [](TScEdit* edit) { return ParseDuration(Q(edit->GetText())); };
  ConfigureValues v;
  v.ChairmanUnit = number(ChairmanUnitEdit);
  v.PriorityUnit = number(PriorityUnitEdit);
  v.PreConferenceUnit = number(PreConferenceUnitEdit);
  v.UsePrioUnitAsPlatformMic = UsePrioUnitAsPlatformMicCheckBox->Checked();
  v.AllowUnitsPreConference = AllowUnitsPreConferenceCheckBox->Checked();
  v.ChairmanMode = entry(ChairmanModeComboBox);
  v.NumberOfConcSpeakers = entry(NumberOfConcurrentSpeakersComboBox);
  v.SpeakerListSize = number(SpeakerListSizeEdit);
  v.SpeakerListControl = entry(SpeakerQueueControlComboBox);
  v.PriviligedSpeakersAutomatic = PriviligedSpeakersAutomaticCheckBox->Checked();
  v.ReplyFunction = entry(RightKeyControlComboBox);
  v.ChairmanRightKey = entry(ChairmanRightKeyControlComboBox);
  v.ShowReplyList = ShowReplyListCheckBox->Checked();
  v.ReplyListSize = number(ReplyListSizeEdit);
  v.InterruptSpeakerAutomatically = InterruptSpeakerCheck->Checked();
  v.SpeakerTimeForewarning = seconds(WarnAtTimeEdit);
  v.LimitReplyTime = LimitReplyTimeCheckBox->Checked();
  v.LeaveListMode = LeaveListModeRadioGroup->ItemIndex();
  v.UseGroupSpeakingTime = UseGroupSpeakingTimeScCheckBox->Checked();
  v.UseGroupSpeakingTimeCountMode = entry(UseGroupTimeCountModeScComboBox);
  v.UseGroupSpeakingTimeInterruptSpeaker = UseGroupSpeakingTimeInterruptSpeakerScCheckBox->Checked();
  v.UseGroupSpeakingTimePreventSpeaker = UseGroupSpeakingTimePreventSpeakerScCheckBox->Checked();

  v.VoteMode = VoteMode->ItemIndex();
  v.VoteType = VoteType->ItemIndex();
  v.DelegateVoteTime = seconds(VoteTimeEdit);
  v.NoCastedVoteTreatment = NoCastedVoteRadioGroup->ItemIndex();
  v.EmphasizeManualVoteResult = EmphasizeManualVoteResultCheckBox->Checked();
  v.ExcludeAbsentFromVoteResult = ExcludeAbsentFromVoteResultCheckBox->Checked();
  v.IncludeOrganisationSummaryInVoteResultReportsMode = entry(IncludeOrganisationSummaryInVoteResultScComboBox);
  v.SeatBeginningThisNumberDoesNotVote = number(SeatOverNoVoteScNumericEdit);
  v.VoteResultDisplayDelayTime = seconds(VoteResultDisplayDelayTimeEdit);
  v.AutoShortResultPrint = AutoShortResultPrintCheckBox->Checked();
  v.AutoShortResultExport = AutoShortResultExportCheckBox->Checked();
  v.AutoLongByNameResultPrint = AutoLongByNameResultPrintCheckBox->Checked();
  v.AutoLongByNameResultExport = AutoLongByNameResultExportCheckBox->Checked();
  v.AutoLongBySeatResultPrint = AutoLongBySeatResultPrintCheckBox->Checked();
  v.AutoLongBySeatResultExport = AutoLongBySeatResultExportCheckBox->Checked();

  v.ShutDownMode = ShutDownModeRadioGroup->ItemIndex();
  v.RestoreCentralUnitAtQuit = RestoreCentralUnitAtQuitCheckBox->Checked();
  v.CentralUnitDTMFCapable = CentralUnitIsDTMFCapableCheckBox->Checked();
  // Negated, as the box says "disable" and the setting says "enabled".
  v.DelegateUnitPowerOffEnabled = !DisableDelegateUnitPowerSwitchCheckBox->Checked();

  v.ReportHeader = ReportHeaderEdit->Text();
  v.ShowNamesAtFreeArrival = ShowNamesAtFreeArrivalCheckBox->Checked();
  v.OnlyShowMainDisplayDuringVote = OnlyShowMainDisplayDuringVoteCheckBox->Checked();
  v.ShowMatterOrder = ShowMatterOrderCheckBox->Checked();
  v.AllowWindowsToShutdownApplication = AllowWindowsToShutdownApplicationCheckBox->Checked();
  v.AutoStartConferenceAtApplicationStart = AutoStartConferenceAtApplicationStartCheckBox->Checked();

  v.Password = PasswordEdit->Text();
  v.ConfirmPassword = ConfirmPasswordEdit->Text();
  v.OnePasswordIsEnough = OnePasswordIsEnoughCheckBox->Checked();
  v.ProtectAudioVideoSettings = ProtectAudioVideoSettingsCheckBox->Checked();
  v.ProtectConnectIDRollCall = ProtectConnectIDRollCallCheckBox->Checked();
  v.ProtectDelegateDatabase = ProtectDelegateDatabaseCheckBox->Checked();
  v.ProtectSeatingTable = ProtectSeatingTableCheckBox->Checked();
  v.ProtectDatabaseManager = ProtectDatabaseManagerCheckBox->Checked();

  // Only the state of the one button is needed: 1 when it is chosen, 0 otherwise.
  v.AutomaticAttendance = AutoAttendRITA30RadioButton->Checked() ? 1 : 0;
  v.AutomaticAttendance_RITA30_FilePath = Rita30FilePathEdit->Text();
  v.AutomaticAttendance_RITA30_FileName = Rita30FileNameEdit->Text();
  v.AutomaticAttendance_RITA30_DepartureTerminal = Rita30DepartTerminalEdit->Text();
  v.FeeMethod = entry(FeeModeComboBox);
  v.FeeAudience = FeeAudienceRadioGroup->ItemIndex();

  v.LoggingEnabled = LoggingEnabledCheckBox->Checked();
  // The same row and column order as the value names, so Logging[r][col] belongs to
  // LoggingValueName(r, col).
  for (int r = 0; r < kLogRows; ++r)
    for (int col = 0; col < kLogColumns; ++col) v.Logging[r][col] = LoggingCheckBoxes[r][col]->Checked();
  v.LoggingToSerialPortNumber = LoggingSerialPortScSpinEdit->State().IntValue();
  v.LoggingToFilePath = LoggingStorageFolderScEdit->GetText();
  v.LogToConsole = LogToConsoleCheckBox->Checked();

  v.UseSpeakerTimeWarning = PlayWarningSoundCheck->Checked();
  // Taken from the member, because the field on the page shows the file's name without its folder.
  v.SpeakerTimeWarningSound = ChosenWarningSoundFile;
  return v;
}

void TConfigure::ShowMessage(const QString& text, int icon) { formkit::MessageBox(text, icon); }

void TConfigure::Refuse(const QString& text) {
  ShowMessage(text, MSGBOX_ICON_STOP);
  // Setting this flag is what makes FormCloseQuery turn down the close that follows; the message
  // alone would not hold the window. The next FormShow resets it.
  KeepSettingsOpen = true;
}

// ---- Loading ----

void TConfigure::FormShow(QObject*) {
  // Fills every control from the current settings each time the dialog is shown, so edits from an
  // earlier showing do not survive. The flag keeps the handlers that respect it quiet until the
  // last line. The order matters towards the end: first all values, then the marks, then the flag.
  SettingsLoading = true;
  MainFormSettings& s = host_.Settings();
  ConferenceVerbs* engine = host_.Engine();

  SelectedPortNumber = host_.CentralUnitPortNumber();
  // Runs the port's change handler at most as far as its loading test, so the selected number just
  // taken from the host stays.
  ComPortScSpinEdit->State().SetValue(SelectedPortNumber);
  PortNumberChanged = false;

  // The engine's values (the main window's copy while no engine runs).
  std::int32_t listControl = s.SpeakerListControl;
  bool privileged = s.PriviligedSpeakersAutomatic;
  // The engine overwrites both values through the references; without an engine the copies from
  // the settings stay.
  if (engine) engine->GetSpeakerListControl(listControl, privileged);
  ChairmanUnitEdit->SetIntegerValue(engine ? engine->GetChairmanUnit() : s.ChairmanUnit);
  PriorityUnitEdit->SetIntegerValue(engine ? engine->GetPriorityUnit() : s.PriorityUnit);
  PreConferenceUnitEdit->SetIntegerValue(engine ? engine->GetPreConferenceUnit() : s.PreConferenceUnit);
  SpeakerQueueControlComboBox->State().SetItemIndex(listControl);
  PriviligedSpeakersAutomaticCheckBox->SetChecked(privileged);
  // The privileged speakers choice belongs to manual control, entry 1, only. The same rule is in
  // SpeakerListControlModeClick for later changes.
  PriviligedSpeakersAutomaticCheckBox->setEnabled(listControl == 1);
  ChairmanModeComboBox->State().SetItemIndex(engine ? engine->GetChairmanMode() : s.ChairmanMode);
  VoteMode->SetItemIndex(engine ? engine->GetVoteMode() : s.VoteMode);
  VoteType->SetItemIndex(engine ? engine->GetVoteType() : s.VoteType);
  SpeakerListSizeEdit->SetIntegerValue(engine ? engine->GetSpeakerListSize() : s.SpeakerListSize);
  PlayWarningSoundCheck->SetChecked(engine ? engine->GetUseSpeakerTimeWarning() : s.UseSpeakerTimeWarning);
  ChosenWarningSoundFile = Q(engine ? engine->GetSpeakerTimeWarningSound() : s.SpeakerTimeWarningSound);
  ShowSelectedSound->SetText(QFileInfo(ChosenWarningSoundFile).fileName());
  // Setting the text is not an edit by the operator, and this flag is what Marked looks at for the
  // sound file.
  ShowSelectedSound->setModified(false);
  // The file dialog opens in the folder of the present sound; with none chosen, no folder is
  // given.
  SelectWarningSoundFile->SetInitialDir(ChosenWarningSoundFile.isEmpty() ? QString()
                                                                         : QFileInfo(ChosenWarningSoundFile).path());
  // The first selection change reported after this showing plays nothing;
  // SelectWarningSoundFileSelectionChange counts this down.
  SkipSoundPreviews = 1;
  InterruptSpeakerCheck->SetChecked(engine ? engine->GetInterruptSpeakerAutomatically()
                                           : s.InterruptSpeakerAutomatically);
  WarnAtTimeEdit->SetText(
      FormatDuration(engine ? engine->GetSpeakerTimeForewarning() : s.SpeakerTimeForewarning).toStdString());
  LimitReplyTimeCheckBox->SetChecked(engine ? engine->GetLimitReplyTime() : s.LimitReplyTime);

  // The main window's.
  ShutDownModeRadioGroup->SetItemIndex(s.ShutDownMode);
  LeaveListModeRadioGroup->SetItemIndex(s.LeaveListMode);
  UseGroupTimeCountModeScComboBox->State().SetItemIndex(s.UseGroupSpeakingTimeCountMode);
  UseGroupSpeakingTimeInterruptSpeakerScCheckBox->SetChecked(s.UseGroupSpeakingTimeInterruptSpeaker);
  UseGroupSpeakingTimePreventSpeakerScCheckBox->SetChecked(s.UseGroupSpeakingTimePreventSpeaker);
  UseGroupSpeakingTimeScCheckBox->SetChecked(s.UseGroupSpeakingTime);
  // Set directly from the setting, so it is right even if ticking the box did not run its handler
  // because the state stayed the same.
  GroupSpeakingTimeScGroupBox->setEnabled(s.UseGroupSpeakingTime);
  // The version is a hundredfold number: 214 is the 2.14 named in the message of
  // RightKeyControlComboBoxChange. The leave list mode and dialling both depend on it.
  const bool newFirmware = host_.CentralUnitVersion() >= 214;
  LeaveListModeRadioGroup->setEnabled(newFirmware);

  VoteTimeEdit->SetText(FormatDuration(engine ? engine->GetDelegateVoteTime() : s.DelegateVoteTime).toStdString());
  // The display delay has no counterpart in the engine and comes from the settings in any case.
  VoteResultDisplayDelayTimeEdit->SetText(FormatDuration(s.VoteResultDisplayDelayTime).toStdString());
  NoCastedVoteRadioGroup->SetItemIndex(s.NoCastedVoteTreatment);
  EmphasizeManualVoteResultCheckBox->SetChecked(s.EmphasizeManualVoteResult);
  ExcludeAbsentFromVoteResultCheckBox->SetChecked(s.ExcludeAbsentFromVoteResult);
  IncludeOrganisationSummaryInVoteResultScComboBox->State().SetItemIndex(
      s.IncludeOrganisationSummaryInVoteResultReportsMode);
  SeatOverNoVoteScNumericEdit->SetIntegerValue(s.SeatBeginningThisNumberDoesNotVote);
  // The seat limit cannot be changed while a conference is running.
  SeatOverNoVoteScNumericEdit->setEnabled(!host_.ConferenceRunning());
  AutoShortResultPrintCheckBox->SetChecked(s.AutoShortResultPrint);
  AutoShortResultExportCheckBox->SetChecked(s.AutoShortResultExport);
  AutoLongByNameResultPrintCheckBox->SetChecked(s.AutoLongByNameResultPrint);
  AutoLongByNameResultExportCheckBox->SetChecked(s.AutoLongByNameResultExport);
  AutoLongBySeatResultPrintCheckBox->SetChecked(s.AutoLongBySeatResultPrint);
  AutoLongBySeatResultExportCheckBox->SetChecked(s.AutoLongBySeatResultExport);

  RestoreCentralUnitAtQuitCheckBox->SetChecked(s.RestoreCentralUnitAtQuit);
  // Old firmware cannot dial: the box is cleared whatever the setting says.
  CentralUnitIsDTMFCapableCheckBox->SetChecked(newFirmware && s.CentralUnitDTMFCapable);
  CentralUnitIsDTMFCapableCheckBox->setEnabled(newFirmware);

  ChairmanModeComboBox->setEnabled(true);
  SpeakerQueueControlComboBox->setEnabled(true);
  SpeakerListSizeEdit->setEnabled(true);
  ShowReplyListCheckBox->SetChecked(s.ShowReplyList);
  AllowUnitsPreConferenceCheckBox->SetChecked(engine ? engine->GetAllowUnitsPreConference()
                                                     : s.AllowUnitsPreConference);
  UsePrioUnitAsPlatformMicCheckBox->SetChecked(s.UsePrioUnitAsPlatformMic);
  RightKeyControlComboBox->State().SetItemIndex(s.ReplyFunction);
  // Entry 0, the reply function, is the only one that uses a reply list, so the list's controls
  // are off for the other entries.
  ShowReplyListCheckBox->setEnabled(s.ReplyFunction == 0);
  ReplyListSizeEdit->setEnabled(s.ReplyFunction == 0);
  // A refused "Two with One" goes back to what this showing started with.
  LastReplyFunctionChoice = s.ReplyFunction;
  ChairmanRightKeyControlComboBox->State().SetItemIndex(s.ChairmanRightKey);
  ReplyListSizeEdit->SetIntegerValue(engine ? engine->GetReplyListSize() : s.ReplyListSize);
  NumberOfConcurrentSpeakersComboBox->State().SetItemIndex(engine ? engine->GetNumberOfConcSpeakers()
                                                                  : s.NumberOfConcSpeakers);

  ReportHeaderEdit->SetText(Q(s.ReportHeader));
  ReportHeaderEdit->setModified(false);
  FeeModeComboBox->State().SetItemIndex(s.FeeMethod);
  FeeAudienceRadioGroup->SetItemIndex(s.FeeAudience);
  FeeAudienceRadioGroup->setEnabled(false);
  ShowNamesAtFreeArrivalCheckBox->SetChecked(s.ShowNamesAtFreeArrival);
  OnlyShowMainDisplayDuringVoteCheckBox->SetChecked(s.OnlyShowMainDisplayDuringVote);
  ShowMatterOrderCheckBox->SetChecked(s.ShowMatterOrder);
  AllowWindowsToShutdownApplicationCheckBox->SetChecked(s.AllowWindowsToShutdownApplication);
  AutoStartConferenceAtApplicationStartCheckBox->SetChecked(s.AutoStartConferenceAtApplicationStart);

  PasswordEdit->SetText(Q(host_.OperatorPassword()));
  // The confirmation starts empty while the first field shows the present password. Both modified
  // flags are then cleared, so that an untouched page counts as no change of password.
  ConfirmPasswordEdit->SetText(QString());
  PasswordEdit->setModified(false);
  ConfirmPasswordEdit->setModified(false);
  OnePasswordIsEnoughCheckBox->SetChecked(s.OnePasswordIsEnough);
  ProtectAudioVideoSettingsCheckBox->SetChecked(s.ProtectAudioVideoSettings);
  ProtectConnectIDRollCallCheckBox->SetChecked(s.ProtectConnectIDRollCall);
  ProtectDelegateDatabaseCheckBox->SetChecked(s.ProtectDelegateDatabase);
  ProtectSeatingTableCheckBox->SetChecked(s.ProtectSeatingTable);
  ProtectDatabaseManagerCheckBox->SetChecked(s.ProtectDatabaseManager);

  // Negated to match the wording of the box; PageValues turns it back.
  DisableDelegateUnitPowerSwitchCheckBox->SetChecked(!s.DelegateUnitPowerOffEnabled);

  Rita30FilePathEdit->SetText(Q(s.AutomaticAttendance_RITA30_FilePath));
  Rita30FileNameEdit->SetText(Q(s.AutomaticAttendance_RITA30_FileName));
  Rita30DepartTerminalEdit->SetText(Q(s.AutomaticAttendance_RITA30_DepartureTerminal));
  AutoAttendNoneRadioButton->setEnabled(true);
  AutoAttendRITA30RadioButton->setEnabled(true);
  (s.AutomaticAttendance == 1 ? AutoAttendRITA30RadioButton : AutoAttendNoneRadioButton)->SetChecked(true);
  // Called directly so that the group below follows the loaded choice even if checking the button
  // ran no handler. It also sets the attendance mark, which is cleared further down.
  AutoAttendNoneRadioButtonClick(nullptr);
  // Both buttons are switched off again after the choice is set, so the page shows the mode but
  // does not let it be changed.
  AutoAttendNoneRadioButton->setEnabled(false);
  AutoAttendRITA30RadioButton->setEnabled(false);

  // Has to run before the marks are cleared, because loading the logging page marks it several
  // times over.
  LoadLogging();

  // Every mark cleared: only what the operator changes from here is applied.
  marks_.fill(false);
  // These five marks are tags on their fields, which filling the array does not reach. The
  // modified flags of the text fields were already cleared as each text was set.
  for (Mark edit : {mChairmanUnit, mPriorityUnit, mPreConferenceUnit, mSpeakerListSize, mReplyListSize})
    ClearMark(edit);
  // The use of group time is written by every OK.
  SetMark(mUseGroupSpeakingTime);
  // Forgets a refusal from an earlier showing, which would otherwise still keep this one from
  // closing.
  KeepSettingsOpen = false;
  SettingsLoading = false;
}

void TConfigure::LoadLogging() {
  // Without a registry the page keeps whatever state it has. The logging values are read straight
  // from the registry, unlike the other pages, which use the settings object or the engine.
  if (!SettingsRegistry) return;
  try {
    // All reads of the page run inside one batch, committed after the last of them.
    SettingsBatch batch(OpenedSettingsRegistry());
    LogToConsoleCheckBox->SetChecked(ReadRegistryBool(LogToConsoleValueName, false));
    LoggingSerialPortScSpinEdit->State().SetValue(
        ReadRegistryInteger(LoggingToSerialPortNumberValueName, kLoggingToSerialPortNumberSetting.defaultValue));
    LoggingStorageFolderScEdit->SetText(ReadRegistryString(LoggingToFilePathValueName, ""));
    for (int r = 0; r < kLogRows; ++r)
      for (int col = 0; col < kLogColumns; ++col)
        LoggingCheckBoxes[r][col]->SetChecked(ReadRegistryBool(LoggingValueName(r, col), false));
    LoggingEnabledCheckBox->SetChecked(ReadRegistryBool(LoggingEnabledValueName, false));
    batch.Commit();
  } catch (const SettingsError& e) {
    // A failed read is reported and loading goes on. Controls set before the failure keep their
    // new values, the rest keep their old ones.
    ShowMessage(Q(e.what()), MSGBOX_ICON_STOP);
  }
  // Runs on success and on failure alike. The boxes were ticked one by one above, so what is
  // usable is worked out once more from their final states.
  LoggingEnabledCheckBoxClick(nullptr);
}

// ---- Enabling ----

void TConfigure::SpeakerListControlModeClick(QObject*) {
  // The mark is only for the operator's changes, but the enabling below must follow during loading
  // too, which is why there is no early return.
  if (!SettingsLoading) SetMark(mSpeakerListControl);
  PriviligedSpeakersAutomaticCheckBox->setEnabled(SpeakerQueueControlComboBox->State().ItemIndex() == 1);
}

void TConfigure::UseGroupSpeakingTimeScCheckBoxClick(QObject*) {
  // Marks even while loading; this setting is marked at the end of FormShow anyway.
  SetMark(mUseGroupSpeakingTime);
  GroupSpeakingTimeScGroupBox->setEnabled(UseGroupSpeakingTimeScCheckBox->Checked());
}

void TConfigure::AutoAttendNoneRadioButtonClick(QObject*) {
  SetMark(mAutomaticAttendance);
  // Looks at the second button whichever of the two was clicked, so one handler serves both.
  RITA30GroupBox->setEnabled(AutoAttendRITA30RadioButton->Checked());
}

// Passes the main switch down the grid. With logging off, the "Enabled" boxes are disabled but
// keep their ticks, so switching logging on again brings back the earlier choice.
void TConfigure::LoggingEnabledCheckBoxClick(QObject*) {
  SetMark(mLogging);
  const bool on = LoggingEnabledCheckBox->Checked();
  // All rows are switched before any of them is worked out, because each LoggingRowClick looks at
  // the whole grid.
  for (int r = 0; r < kLogRows; ++r) LoggingCheckBoxes[r][kLogEnabled]->setEnabled(on);
  for (int r = 0; r < kLogRows; ++r) LoggingRowClick(r);
}

// Works out what is usable after a change in one row: that row's other boxes, and the controls
// shared by all rows. It can be called at any time, since it derives everything from the present
// state of the boxes.
void TConfigure::LoggingRowClick(int row) {
  SetMark(mLogging);
  auto active = [this](int r) {
    // A row counts only when its "Enabled" box is both ticked and usable; a tick left standing
    // while logging is off does not count.
    return LoggingCheckBoxes[r][kLogEnabled]->isEnabled() && LoggingCheckBoxes[r][kLogEnabled]->Checked();
  };
  const bool on = active(row);
  for (int col : {kLogDetailed, kLogToFile, kLogToSerialPort}) LoggingCheckBoxes[row][col]->setEnabled(on);
  bool anyActive = false, toFile = false, toPort = false;
  for (int r = 0; r < kLogRows; ++r) {
    if (!active(r)) continue;
    anyActive = true;
    // Only active rows are asked. If "System" is active with "ToFile" ticked and "Voting" has
    // "ToFile" ticked but is not enabled, the folder is usable; switching "System" off makes it
    // unusable although the tick in "Voting" remains.
    toFile = toFile || LoggingCheckBoxes[r][kLogToFile]->Checked();
    toPort = toPort || LoggingCheckBoxes[r][kLogToSerialPort]->Checked();
  }
  LoggingStorageFolderScEdit->setEnabled(toFile);
  ConfigLoggingSelDirButton->setEnabled(toFile);
  LoggingSerialPortScSpinEdit->setEnabled(toPort);
  // The console needs only some active row, as there is no column of its own for it.
  LogToConsoleCheckBox->setEnabled(anyActive);
}

void TConfigure::RightKeyControlComboBoxChange(QObject*) {
  MainFormSettings& s = host_.Settings();
  // A negative value means that no choice has been noted yet. This is done before the loading
  // test, so there is an entry to go back to in any case.
  if (LastReplyFunctionChoice < 0) LastReplyFunctionChoice = s.ReplyFunction;
  if (SettingsLoading) return;
  SetMark(mReplyFunction);
  const int entry = RightKeyControlComboBox->State().ItemIndex();
  // Entry 2 is "two with one", which both the central unit and the delegate units must support.
  if (entry == 2) {
    // Either version being too old is enough to refuse: a central unit at 213 or delegate units at
    // 207. The same limits appear as 2.14 and 2.08 in the message, so change them together.
    if (host_.CentralUnitVersion() < 214 || host_.DelegateUnitVersion() < 208) {
      ShowMessage(QString::asprintf(LoadStr(strCentralUnitMustBeUpgraded).toUtf8().constData(), 2.14, 2.08),
                  MSGBOX_ICON_STOP);
      // Puts back the last accepted entry and leaves before the enabling below. If 0 was chosen
      // before, the list shows 0 again and the reply list controls stay as they were.
      RightKeyControlComboBox->State().SetItemIndex(LastReplyFunctionChoice);
      return;
    }
    ShowMessage(LoadStr(strTwoWithOneDisablesVoting), MSGBOX_ICON_INFORMATION);
  }
  ShowReplyListCheckBox->setEnabled(entry == 0);
  ReplyListSizeEdit->setEnabled(entry == 0);
  // Noted only after the choice was accepted, so a later refusal returns to this entry.
  LastReplyFunctionChoice = entry;
}

// ---- Folders and the sound file ----

QString TConfigure::SelectFolder(const QString& start) {
  // Opens at the given folder, or at the home folder when there is none. The empty result stands
  // for a cancelled dialog, and both callers then leave their field alone.
  TheScSelDirDialog->Directory = start.isEmpty() ? QDir::homePath() : start;
  if (!TheScSelDirDialog->Execute()) return QString();
  return TheScSelDirDialog->Directory;
}

void TConfigure::Rita30FilePathSelectButtonClick(QObject*) {
  const QString folder = SelectFolder(Rita30FilePathEdit->Text());
  if (folder.isEmpty()) return;
  // The folder is kept with a trailing slash, added only where it lacks one: "/data/in" becomes
  // "/data/in/", while "/" stays as it is.
  Rita30FilePathEdit->SetText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
  // Needed here because this read-only field has no change handler of its own.
  SetMark(mAutomaticAttendance);
}

void TConfigure::ConfigLoggingSelDirButtonClick(QObject*) {
  const QString folder = SelectFolder(Q(LoggingStorageFolderScEdit->GetText()));
  if (folder.isEmpty()) return;
  // Same rule for the trailing slash as for the attendance folder. This field can also be typed
  // in, and typed text is not completed in this way.
  LoggingStorageFolderScEdit->SetText(
      (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')).toStdString());
  SetMark(mLogging);
}

void TConfigure::SelectWarningSoundClick(QObject*) {
  // The filters count from 1, so this is the sound file filter rather than the one showing
  // everything.
  SelectWarningSoundFile->SetFilterIndex(2);
  SelectWarningSoundFile->SetFileName(ChosenWarningSoundFile);
  // Cancelling leaves the chosen file, the shown name and the mark untouched.
  if (!SelectWarningSoundFile->Execute()) return;
  ChosenWarningSoundFile = SelectWarningSoundFile->FileName();
  ShowSelectedSound->SetText(QFileInfo(ChosenWarningSoundFile).fileName());
  // The text was set by the program, so the flag that Marked reads for the sound file has to be
  // raised by hand.
  ShowSelectedSound->setModified(true);
}

void TConfigure::SelectWarningSoundFileSelectionChange(const QString& file) {
  // Selection changes are swallowed while the counter is above zero, so after each showing of the
  // settings the first one passes without a sound. Later ones play the file just selected, before
  // the dialog is confirmed.
  if (SkipSoundPreviews > 0) {
    --SkipSoundPreviews;
    return;
  }
  host_.PreviewWarningSound(file.toStdString());
}

// ---- The durations ----

void TConfigure::DurationEditKeyPress(TScEdit* edit, char32_t& key) {
  // Backspace, digits and the colon pass unchanged. Everything else ends with the key set to zero
  // below, so it does not reach the field.
  if (key == 8 || (key >= U'0' && key <= U'9') || key == U':') return;
  if (key == 27) {
    MainFormSettings& s = host_.Settings();
    ConferenceVerbs* engine = host_.Engine();
    // Starts with the display delay, the one duration the engine does not hold, and is replaced
    // for the other two fields.
    std::int32_t current = s.VoteResultDisplayDelayTime;
    if (edit == VoteTimeEdit) current = engine ? engine->GetDelegateVoteTime() : s.DelegateVoteTime;
    if (edit == WarnAtTimeEdit) current = engine ? engine->GetSpeakerTimeForewarning() : s.SpeakerTimeForewarning;
    // Escape restores the value in force, not the last text typed, in the same format that
    // FormShow uses.
    edit->SetText(FormatDuration(current).toStdString());
  }
  key = 0;
}

void TConfigure::DurationEditExit(TScEdit* edit) {
  const std::int32_t v = ParseDuration(Q(edit->GetText()));
  // The refusal rules differ per duration, so the field is translated into its mark; any field
  // other than the first two is the display delay.
  const Mark mark = edit == VoteTimeEdit     ? mVoteTime
                    : edit == WarnAtTimeEdit ? mForewarningTime
                                             : mVoteResultDisplayDelay;
  const QString refusal = DurationRefusal(mark, v);
  if (refusal.isEmpty()) {
    // An accepted duration is written back in the standard format, so the field shows how the
    // typed text was understood.
    edit->SetText(FormatDuration(v).toStdString());
    return;
  }
  ShowMessage(refusal, MSGBOX_ICON_STOP);
  // Puts the operator back into the refused field, whose text is left as typed so that it can be
  // corrected.
  SetActiveControl(edit);
}

// Applies to any attempt to close, whichever button or window command it came from.
void TConfigure::FormCloseQuery(QObject*, bool& canClose) { canClose = !KeepSettingsOpen; }

bool TConfigure::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    // A disabled field does not react, so its chooser cannot be opened while the setting is not
    // available.
    if (watched == ShowSelectedSound && ShowSelectedSound->isEnabled()) {
      SelectWarningSoundClick(watched);
      // Returning true ends the event here; otherwise the field would also treat the double click
      // as a selection of text.
      return true;
    }
    if (watched == Rita30FilePathEdit && Rita30FilePathEdit->isEnabled()) {
      Rita30FilePathSelectButtonClick(watched);
      return true;
    }
  }
  // Everything not handled above goes on to the base class, which may be watching these or other
  // controls itself.
  return Form::eventFilter(watched, event);
}

}  // namespace vandrel
