// The main window's audio tab: the central unit's levels, switches and
// level compensation, the delegate units' level limits and loose-talk time,
// and the preset toolbar above them. Every stored change goes into the
// current values of the program's parameter block, value first and push
// flag last, so that the engine's next push sends it.

#include "console/AudioTab.h"

#include <QString>

#include <cmath>
#include <memory>
#include <string>

#include "console/AudioLevels.h"
#include "console/AudioPresetTable.h"
#include "console/MainFormSettings.h"
#include "console/OperatorStep.h"
#include "console/SmallDialogs.h"
#include "controls/ScCheckBox.h"
#include "controls/ScComboBox.h"
#include "controls/ScComboBoxWidget.h"
#include "controls/ScEditWidget.h"
#include "controls/ScGroupBoxWidget.h"
#include "controls/ScLabel.h"
#include "controls/ScPageControlWidget.h"
#include "controls/ScRadioGroup.h"
#include "controls/ScSpinEdit.h"
#include "controls/ScToolPictures.h"
#include "controls/ScToolbar.h"
#include "controls/ScToolbarButton.h"
#include "controls/ScTrackBar.h"
#include "database/DataModule1.h"
#include "engine/CentralUnitParameters.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "engine/TimeTexts.h"
#include "platform/canvas/Canvas.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/DialogService.h"
#include "platform/os/SettingsStore.h"
#include "platform/tables/RowGuards.h"
#include "seating/UnitTestControls.h"

namespace vandrel {

namespace {

constexpr int kAudioToolbarHeight = 30;
constexpr int kColumnWidth = 50;
constexpr int kBarTop = 66, kBarHeight = 150, kBarWidth = 30;
constexpr int kGroupTop = kAudioToolbarHeight + 8;
// Seven columns of 50 plus 130 give 480 for the central unit, and four plus 110 give 310 for the
// delegate units. The extra width takes the level compensation and the loose-talk edit beside the
// bars, so a new column needs its 50 here too.
constexpr int kCentralUnitBoxWidth = 7 * kColumnWidth + 130, kDelegateBoxWidth = 4 * kColumnWidth + 110;
constexpr int kGroupHeight = 290;

void ShowNumber(TScEdit* field, int number) { field->State().SetText(std::to_string(number)); }

// The one parameter block of the program, fetched at each use. The handlers below write straight
// into it, so a change counts as soon as a control moves; Save only copies it into the preset's
// row.
CentralUnitParameters& Block() { return ProgramCentralUnitParameters(); }

// Whether a toolbar button is enabled for itself (the locked toolbar
// disables all of them for the eye, not their own state).
bool OwnEnabled(const QWidget* button) { return !button->testAttribute(Qt::WA_ForceDisabled); }

// A failed write is shown to the operator and goes no further, so the caller finishes its
// activation or rename although the name was not stored.
void SetRegistryPresetName(const QString& name) {
  try {
    OpenedSettingsRegistry().WriteString(SelectedAudioSettingValueName, name.toStdString());
  } catch (const SettingsError& e) {
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
  }
}

// A failed read counts as no name: Restore then keeps the table's current preset, and a rename
// finds no match with the active one.
QString RegistryPresetName() {
  try {
    return QString::fromStdString(OpenedSettingsRegistry().ReadString(SelectedAudioSettingValueName));
  } catch (const SettingsError&) {
    return {};
  }
}

// A short mark on each side of a vertical bar at the tick's height.
void DrawSideMarks(TScTrackBar& bar, Canvas& canvas, Point at) {
  canvas.SetPen({bar.TickColor(), 1, PenStyle::Solid});
  canvas.MoveTo(4, at.y);
  canvas.LineTo(10, at.y);
  canvas.MoveTo(bar.Width() - 10, at.y);
  canvas.LineTo(bar.Width() - 4, at.y);
}

// The tab's builders: a centred caption, a read-only number under a bar, a
// vertical bar in column x with its "Max" and "Min" labels, and the on/off
// box under a bar.
TScLabelWidget* PlaceLabel(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width = 44) {
  auto* l = new TScLabelWidget(parent, name);
  l->Label().SetCaption(caption.toStdString());
  l->Label().SetAlignment(taCenter);
  l->Label().SetTransparent(true);
  l->setGeometry(x, y, width, 30);
  return l;
}

// Read-only and without focus: the number only mirrors its bar, and the Tab key goes past it.
// ShowNumber fills it from the change handlers.
TScEdit* PlaceNumber(QWidget* parent, const char* name, int x) {
  auto* field = new TScEdit(parent, QString::fromLatin1(name));
  field->State().SetReadOnly(true);
  field->setGeometry(x, kBarTop + kBarHeight + 20, 40, 21);
  field->setFocusPolicy(Qt::NoFocus);
  return field;
}

TScTrackBarWidget* PlaceBar(QWidget* parent, const char* name, int x, const char* hint) {
  auto* b = new TScTrackBarWidget(parent, QString::fromLatin1(name));
  // The bar sits 5 to the right and is 30 wide, so its centre is x + 20; the 44 wide labels at x -
  // 2 have the same centre.
  b->setGeometry(x + 5, kBarTop, kBarWidth, kBarHeight);
  b->TrackBar().SetOrientation(orVertical);
  // Owner-drawn ticks need a draw handler, which ConnectHandlers attaches; the two equalizer bars
  // get none and are set to standard ticks there.
  b->TrackBar().SetTickStyle(tkOwnerDraw);
  b->setToolTip(QString::fromLatin1(hint));
  PlaceLabel(parent, QString::fromLatin1(name) + QStringLiteral("MaxLabel"), QStringLiteral("Max"), x - 2, kBarTop - 16)
      ->resize(44, 16);
  PlaceLabel(parent, QString::fromLatin1(name) + QStringLiteral("MinLabel"), QStringLiteral("Min"), x - 2,
             kBarTop + kBarHeight + 2)
      ->resize(44, 16);
  return b;
}

TScGlyphButtonWidget* PlaceOnOff(QWidget* parent, const char* name, int x, const char* hint) {
  auto* box = new TScGlyphButtonWidget(parent, QString::fromLatin1(name), std::make_unique<TScCheckBox>());
  box->setGeometry(x + 12, kBarTop + kBarHeight + 46, 20, 20);
  box->setToolTip(QString::fromLatin1(hint));
  return box;
}

}  // namespace

// ---------------------------------------------------------------------------
// Components

AudioTab::AudioTab(TScTabSheetWidget* sheet, AudioTabHost& host) : sheet_(sheet), host_(host) {
  // The order matters: ConnectHandlers uses the widgets made here. Ranges and start values set
  // while building also reach no handler yet, so building the tab stores nothing in the block and
  // lights no button.
  CreateComponents();
  ConnectHandlers();
}

AudioTab::~AudioTab() {
  // The sheet was handed in and may outlive this object, and both handlers capture this. They are
  // taken off so that a later show or resize does not call into a destroyed tab.
  sheet_->State().OnShow = nullptr;
  sheet_->State().OnResize = nullptr;
}

// Null when there is no data module or its table is not open. The preset commands ask for it anew
// at each call and do nothing on null, so no pointer to a table closed meanwhile is kept.
Table* AudioTab::PresetTable() const {
  TDM1* dm = host_.DataModule1();
  return dm && dm->AudioSettingsTable.Active() ? &dm->AudioSettingsTable : nullptr;
}

void AudioTab::ShowPresetName(const QString& name) {
  AudioSettingsSelectScComboBox->ComboState().SetText(name.toStdString());
}

void AudioTab::CreateComponents() {
  TScTabSheetWidget* sheet = sheet_;

  AudioSettingTabScToolbar = new TScToolbarWidget(sheet, QStringLiteral("AudioSettingTabScToolbar"));
  AudioSettingTabScToolbar->setGeometry(0, 0, 640, kAudioToolbarHeight);
  AudioSettingsSelectScComboBox =
      new TScComboBoxWidget(AudioSettingTabScToolbar, QStringLiteral("AudioSettingsSelectScComboBox"));
  AudioSettingsSelectScComboBox->setGeometry(4, 4, 200, 22);
  AudioSettingsSelectScComboBox->setToolTip(
      QStringLiteral("Currently selected audio preset\r\nTo rename, enter new name and\r\npress Enter"));
  ImageList* images = MakeMainToolbarImages(AudioSettingTabScToolbar);
  AudioSettingTabScToolbar->SetImages(images);
  int left = 210;
  // Each button shows its picture beside its words, greyed while disabled.
  auto tool = [&](const char* name, const char* caption, const char* hint, int picture) {
    auto* button = new TScToolbarButtonWidget(AudioSettingTabScToolbar, QString::fromLatin1(name));
    button->setGeometry(left, 2, 80, 26);
    button->Button().SetCaption(caption);
    // The greyed picture is taken from the index right after the normal one, so the two must lie
    // side by side in the image list.
    SetButtonPicture(button->Button(), *images, picture, picture + 1);
    button->setToolTip(QString::fromLatin1(hint));
    left += 82;
    return button;
  };
  AudioSettingsAddSettingScToolButton =
      tool("AudioSettingsAddSettingScToolButton", "Add",
           "Create new audio preset based on the\r\nCentral Unit audio configuration", mainimages::kAudioPresetAdd);
  AudioSettingsDeleteSettingScToolButton =
      tool("AudioSettingsDeleteSettingScToolButton", "Delete", "Delete the currently selected audio preset",
           mainimages::kAudioPresetDelete);
  AudioSettingCopyScToolButton = tool("AudioSettingCopyScToolButton", "Copy",
                                      "Copy the currently selected audio preset", mainimages::kAudioPresetCopy);
  AudioSettingsExecuteScToolButton =
      tool("AudioSettingsExecuteScToolButton", "Activate",
           "Activate (send to system) the currently selected audio preset", mainimages::kAudioPresetActivate);
  left += 16;  // the spacer
  AudioSettingsSaveScToolButton =
      tool("AudioSettingsSaveScToolButton", "Save", "Save changes to the currently selected audio preset",
           mainimages::kAudioPresetSave);
  AudioSettingsRestoreScToolButton =
      tool("AudioSettingsRestoreScToolButton", "Restore", "Restore all audio settings to the default preset",
           mainimages::kAudioPresetRestore);
  AudioSettingsGetCUScToolButton = tool("AudioSettingsGetCUScToolButton", "Read CU",
                                        "Read the Central Unit audio settings", mainimages::kAudioReadCentralUnit);
  AudioSettingTabScToolbar->resize(left + 4, kAudioToolbarHeight);
  // Nothing is chosen or changed yet. Activate is lit by choosing a preset, Save and Restore by a
  // change to the levels.
  for (QWidget* b :
       {static_cast<QWidget*>(AudioSettingsExecuteScToolButton), static_cast<QWidget*>(AudioSettingsSaveScToolButton),
        static_cast<QWidget*>(AudioSettingsRestoreScToolButton)})
    b->setEnabled(false);

  CentralUnitAudioScGroupBox = new TScGroupBox(sheet, QStringLiteral("CentralUnitAudioScGroupBox"));
  CentralUnitAudioScGroupBox->State().SetCaption(" Central unit ");
  CentralUnitAudioScGroupBox->setGeometry(8, kGroupTop, kCentralUnitBoxWidth, kGroupHeight);
  DelegateAudioScGroupBox = new TScGroupBox(sheet, QStringLiteral("DelegateAudioScGroupBox"));
  DelegateAudioScGroupBox->State().SetCaption(" Delegate unit ");
  DelegateAudioScGroupBox->setGeometry(8 + kCentralUnitBoxWidth + 4, kGroupTop, kDelegateBoxWidth, kGroupHeight);
  CreateCentralUnitBox();
  CreateDelegateUnitBox();
}

void AudioTab::CreateCentralUnitBox() {
  QWidget* cu = CentralUnitAudioScGroupBox;
  PlaceLabel(cu, QStringLiteral("CUEqualizerLabel"), QStringLiteral("Equalizer"), 8, 16, 2 * kColumnWidth);
  int x = 8;
  PlaceLabel(cu, QStringLiteral("CUEQLowLabel"), QStringLiteral("Low"), x, 32);
  CUEQLowTrackBar = PlaceBar(cu, "CUEQLowTrackBar", x, "Low register, delegate sound");
  CUEQLowTrackBarEdit = PlaceNumber(cu, "CUEQLowTrackBarEdit", x);
  x += kColumnWidth;
  PlaceLabel(cu, QStringLiteral("CUEQHighLabel"), QStringLiteral("High"), x, 32);
  CUEQHighTrackBar = PlaceBar(cu, "CUEQHighTrackBar", x, "High register, delegate sound");
  CUEQHighTrackBarEdit = PlaceNumber(cu, "CUEQHighTrackBarEdit", x);
  x += kColumnWidth;
  CUDelegateVolumeScLabel =
      PlaceLabel(cu, QStringLiteral("CUDelegateVolumeScLabel"), QStringLiteral("Delegate\r\n Volume"), x, 22);
  CUGlobalVolumeTrackBar =
      PlaceBar(cu, "CUGlobalVolumeTrackBar", x,
               "Delegate sound level. This setting should\r\nnormally be left at the default "
               "level,\r\nuse the Delegeta Unit speaker and\r\nheadphones settings to control sound "
               "levels");
  CUGlobalVolumeLevelEdit = PlaceNumber(cu, "CUGlobalVolumeLevelEdit", x);
  x += kColumnWidth;
  PlaceLabel(cu, QStringLiteral("CULineInLabel"), QStringLiteral("Line\r\nIn"), x, 22);
  CULineInLevelTrackBar = PlaceBar(cu, "CULineInLevelTrackBar", x, "Line In level");
  CULineInLevelEdit = PlaceNumber(cu, "CULineInLevelEdit", x);
  CULineInEnabledCheckBox = PlaceOnOff(cu, "CULineInEnabledCheckBox", x, "Input On/Off");
  x += kColumnWidth;
  PlaceLabel(cu, QStringLiteral("CUTeleInLabel"), QStringLiteral("Tele\r\nIn"), x, 22);
  CUTeleInLevelTrackBar = PlaceBar(cu, "CUTeleInLevelTrackBar", x, "Tele In level");
  CUTeleInLevelEdit = PlaceNumber(cu, "CUTeleInLevelEdit", x);
  CUTeleInEnabledCheckBox = PlaceOnOff(cu, "CUTeleInEnabledCheckBox", x, "Input On/Off");
  x += kColumnWidth;
  CULineToLineScLabel = PlaceLabel(cu, QStringLiteral("CULineToLineScLabel"), QStringLiteral("Line->\r\nLine"), x, 22);
  CULineToLineLevelTrackBar = PlaceBar(cu, "CULineToLineLevelTrackBar", x, "Line In to Line Out level");
  CULineToLineLevelEdit = PlaceNumber(cu, "CULineToLineLevelEdit", x);
  CULineToLineEnabledCheckBox = PlaceOnOff(cu, "CULineToLineEnabledCheckBox", x, "Output On/Off");
  x += kColumnWidth;
  PlaceLabel(cu, QStringLiteral("CULineToTeleLabel"), QStringLiteral("Line->\r\nTele"), x, 22);
  CULineToTeleLevelTrackBar = PlaceBar(cu, "CULineToTeleLevelTrackBar", x, "Line In to Tele Out level");
  CULineToTeleLevelEdit = PlaceNumber(cu, "CULineToTeleLevelEdit", x);
  CULineToTeleEnabledCheckBox = PlaceOnOff(cu, "CULineToTeleEnabledCheckBox", x, "Output On/Off");
  // After seven columns x is 358; the 4 more make a gap, and the 110 wide boxes then end at 472,
  // inside the group's 480.
  x += kColumnWidth + 4;

  const char* compensationHint = "Sound level compensation for delegates";
  // Both compensation controls take the same place, since CompensationFor picks at most one of
  // them for a firmware version. They stay hidden until ApplyAudioSettingsToControls has that
  // version.
  CURoomTypeRadioGroup = new TScRadioGroup(cu, QStringLiteral("CURoomTypeRadioGroup"));
  CURoomTypeRadioGroup->State().SetCaption(" &Level comp ");
  // The index of an item is the stored room type itself, so the order of these four words is
  // fixed; ClampToLimits holds the value within the same 0 .. 3.
  CURoomTypeRadioGroup->SetItems({"None", "Low", "Medium", "High"});
  CURoomTypeRadioGroup->setGeometry(x, 24, 110, 120);
  CURoomTypeRadioGroup->setToolTip(QString::fromLatin1(compensationHint));
  CUMicCompGroupBox = new TScGroupBox(cu, QStringLiteral("CUMicCompGroupBox"));
  CUMicCompGroupBox->State().SetCaption(" Mic. Comp. ");
  CUMicCompGroupBox->setGeometry(x, 24, 110, 84);
  CUMicCompGroupBox->setToolTip(QString::fromLatin1(compensationHint));
  auto compression = [&](const char* name, const char* caption, int y) {
    auto* l = new TScLabelWidget(CUMicCompGroupBox, QString::fromLatin1(name) + QStringLiteral("Label"));
    l->Label().SetCaption(caption);
    l->setGeometry(10, y + 3, 20, 16);
    auto* spin = new TScSpinEdit(CUMicCompGroupBox, QString::fromLatin1(name));
    spin->setGeometry(34, y, 60, 21);
    spin->State().SetIntegersOnly(true);
    spin->State().SetMin(AudioLevels::kCompressionSpinMin);
    spin->State().SetMax(AudioLevels::kCompressionSpinMax);
    spin->State().SetIncrement(AudioLevels::kCompressionSpinStep);
    spin->State().SetValue(0);
    return spin;
  };
  CUMicComp2UpDown = compression("CUMicComp2UpDown", "2:", 22);
  CUMicComp3UpDown = compression("CUMicComp3UpDown", "3:", 50);
  CURoomTypeRadioGroup->hide();
  CUMicCompGroupBox->hide();
}

void AudioTab::CreateDelegateUnitBox() {
  QWidget* du = DelegateAudioScGroupBox;
  auto slider = [&](const char* name, const char* caption, const char* hint, int x) {
    PlaceLabel(du, QString::fromLatin1(name) + QStringLiteral("Label"), QString::fromLatin1(caption), x, 32);
    TScTrackBarWidget* s = PlaceBar(du, name, x, hint);
    // The range is the same 0 .. 31 for the four sliders and is not changed later. The central
    // unit's limits come in through speakerStep_ and headphoneStep_ instead, unlike the level
    // bars, whose range is set from the limits.
    s->TrackBar().SetMin(0);
    s->TrackBar().SetMax(AudioLevels::kSliderPositions - 1);
    return s;
  };
  const char* lowHint = "Lower limit of the delegat unit volume level knob";
  const char* highHint = "Higher limit of the delegat unit volume level knob";
  PlaceLabel(du, QStringLiteral("DUSpeakerLabel"), QStringLiteral("Speaker"), 8, 16, 2 * kColumnWidth);
  DUDelSpeakLowLevelSlider = slider("DUDelSpeakLowLevelSlider", "Low", lowHint, 8);
  DUDelSpeakLowLevelNumberEdit = PlaceNumber(du, "DUDelSpeakLowLevelNumberEdit", 8);
  DUDelSpeakHighLevelSlider = slider("DUDelSpeakHighLevelSlider", "High", highHint, 8 + kColumnWidth);
  DUDelSpeakHighLevelNumberEdit = PlaceNumber(du, "DUDelSpeakHighLevelNumberEdit", 8 + kColumnWidth);
  PlaceLabel(du, QStringLiteral("DUHeadphoneLabel"), QStringLiteral("Headphone"), 8 + 2 * kColumnWidth, 16,
             2 * kColumnWidth);
  DUDelHeadpLowLevelSlider = slider("DUDelHeadpLowLevelSlider", "Low", lowHint, 8 + 2 * kColumnWidth);
  DUDelHeadpLowLevelNumberEdit = PlaceNumber(du, "DUDelHeadpLowLevelNumberEdit", 8 + 2 * kColumnWidth);
  DUDelHeadpHighLevelSlider = slider("DUDelHeadpHighLevelSlider", "High", highHint, 8 + 3 * kColumnWidth);
  DUDelHeadpHighLevelNumberEdit = PlaceNumber(du, "DUDelHeadpHighLevelNumberEdit", 8 + 3 * kColumnWidth);
  auto* looseTalkLabel = new TScLabelWidget(du, QStringLiteral("DUDelLooseTalkTimeLabel"));
  looseTalkLabel->Label().SetCaption(" &Loose talk:");
  looseTalkLabel->Label().SetTransparent(true);
  looseTalkLabel->setGeometry(8 + 4 * kColumnWidth, kBarTop, 90, 16);
  auto* looseTalk = new CheckedExitEdit(du, QStringLiteral("DUDelLooseTalkTimeEdit"));
  looseTalk->setGeometry(8 + 4 * kColumnWidth, kBarTop + 18, 80, 21);
  looseTalk->setToolTip(QStringLiteral("Time to automatically loose talk at silence"));
  // A window being closed or a page being left takes the focus away without
  // asking (the focus could not come back to a hidden edit).
  looseTalk->OnExitCheck = [this, looseTalk, alive = std::weak_ptr<int>(handlersAlive_)] {
    // The tests run from left to right and need this order: alive is asked first, because host_
    // and the exit handler belong to this object, and the exit handler last, because it may show a
    // message and hold the focus here.
    return alive.expired() || host_.ApplicationClosing() || !looseTalk->isVisible() || DUDelLooseTalkTimeEditExit();
  };
  DUDelLooseTalkTimeEdit = looseTalk;
}

void AudioTab::ConnectHandlers() {
  // These handlers are not only for the operator's own moves: a position set by the program can
  // reach them too. Inside them updating_ decides whether such a move is stored or only shown.
  auto onBar = [](TScTrackBarWidget* b, std::function<void(QObject*)> handler) {
    b->TrackBar().OnChange = std::move(handler);
  };
  onBar(CUEQLowTrackBar, [this](QObject* s) { CUEQLowTrackBarChange(s); });
  onBar(CUEQHighTrackBar, [this](QObject* s) { CUEQHighTrackBarChange(s); });
  onBar(CUGlobalVolumeTrackBar, [this](QObject* s) { CUGlobalVolumeTrackBarChange(s); });
  onBar(CULineInLevelTrackBar, [this](QObject* s) { CULineInLevelTrackBarChange(s); });
  onBar(CUTeleInLevelTrackBar, [this](QObject* s) { CUTeleInLevelTrackBarChange(s); });
  onBar(CULineToLineLevelTrackBar, [this](QObject* s) { CULineToLineLevelTrackBarChange(s); });
  onBar(CULineToTeleLevelTrackBar, [this](QObject* s) { CULineToTeleLevelTrackBarChange(s); });
  onBar(DUDelSpeakLowLevelSlider, [this](QObject* s) { DUDelSpeakLowLevelSliderChange(s); });
  onBar(DUDelSpeakHighLevelSlider, [this](QObject* s) { DUDelSpeakHighLevelSliderChange(s); });
  onBar(DUDelHeadpLowLevelSlider, [this](QObject* s) { DUDelHeadpLowLevelSliderChange(s); });
  onBar(DUDelHeadpHighLevelSlider, [this](QObject* s) { DUDelHeadpHighLevelSliderChange(s); });
  CULineInEnabledCheckBox->State().OnClick = [this](QObject* s) { CULineInEnabledCheckBoxClick(s); };
  CUTeleInEnabledCheckBox->State().OnClick = [this](QObject* s) { CUTeleInEnabledCheckBoxClick(s); };
  CULineToLineEnabledCheckBox->State().OnClick = [this](QObject* s) { CULineToLineEnabledCheckBoxClick(s); };
  CULineToTeleEnabledCheckBox->State().OnClick = [this](QObject* s) { CULineToTeleEnabledCheckBoxClick(s); };
  CUMicComp2UpDown->State().OnChange = [this](QObject* s) { CUMicComp2UpDownChange(s); };
  CUMicComp3UpDown->State().OnChange = [this](QObject* s) { CUMicComp3UpDownChange(s); };
  // Both spin edits keep to the same limit.
  CUMicComp2UpDown->State().OnChanging = [this](QObject* s, long double v, bool& allow) {
    CUMicComp2UpDownChanging(s, v, allow);
  };
  // Copies the handler as it stands now, so this line must follow the assignment above.
  CUMicComp3UpDown->State().OnChanging = CUMicComp2UpDown->State().OnChanging;
  CURoomTypeRadioGroup->OnClick = [this](QObject* s) { CURoomTypeRadioGroupClick(s); };
  // The level bars draw their marks at their tick interval, the delegate
  // sliders at every third position.
  using DrawTick = void (AudioTab::*)(TScTrackBar&, Canvas&, Point, int);
  auto ticks = [this](TScTrackBarWidget* b, DrawTick handler) {
    b->TrackBar().OnDrawTick = [this, handler](TScTrackBar& bar, Canvas& canvas, Point at, int value) {
      (this->*handler)(bar, canvas, at, value);
    };
  };
  ticks(CUGlobalVolumeTrackBar, &AudioTab::CUGlobalVolumeTrackBarDrawTick);
  ticks(CULineInLevelTrackBar, &AudioTab::CULineInLevelTrackBarDrawTick);
  ticks(CUTeleInLevelTrackBar, &AudioTab::CUTeleInLevelTrackBarDrawTick);
  ticks(CULineToLineLevelTrackBar, &AudioTab::CULineToLineLevelTrackBarDrawTick);
  ticks(CULineToTeleLevelTrackBar, &AudioTab::CULineToTeleLevelTrackBarDrawTick);
  // The high sliders share the handler of their low neighbours; it draws on the bar it is handed,
  // so nothing in it depends on which slider called.
  ticks(DUDelSpeakLowLevelSlider, &AudioTab::DUDelSpeakLowLevelSliderDrawTick);
  ticks(DUDelSpeakHighLevelSlider, &AudioTab::DUDelSpeakLowLevelSliderDrawTick);
  ticks(DUDelHeadpLowLevelSlider, &AudioTab::DUDelHeadpLowLevelSliderDrawTick);
  ticks(DUDelHeadpHighLevelSlider, &AudioTab::DUDelHeadpLowLevelSliderDrawTick);
  for (TScTrackBarWidget* b : {CUEQLowTrackBar, CUEQHighTrackBar}) b->TrackBar().SetTickStyle(tkStandard);
  DUDelLooseTalkTimeEdit->State().OnKeyPress = [this](QObject* s, char32_t& key) {
    DUDelLooseTalkTimeEditKeyPress(s, key);
  };

  // The presets' commands change the central unit's audio or the presets:
  // none inside a step, and each button shows held meanwhile. The level
  // boxes take no input meanwhile (the tab's lock sets their controls' own
  // states).
  auto command = [](TScToolbarButtonWidget* button, std::function<void(QObject*)> handler) {
    button->Button().OnClick = OperatorStep::Guard(*button, std::move(handler));
  };
  command(AudioSettingsAddSettingScToolButton, [this](QObject* s) { AudioSettingsAddSettingScToolButtonClick(s); });
  // Copy and Add share one handler, which tells them apart by the sender, so the sender must be
  // the button itself.
  command(AudioSettingCopyScToolButton, [this](QObject* s) { AudioSettingsAddSettingScToolButtonClick(s); });
  command(AudioSettingsDeleteSettingScToolButton,
          [this](QObject* s) { AudioSettingsDeleteSettingScToolButtonClick(s); });
  command(AudioSettingsExecuteScToolButton, [this](QObject* s) { AudioSettingsExecuteScToolButtonClick(s); });
  command(AudioSettingsSaveScToolButton, [this](QObject* s) { AudioSettingsSaveScToolButtonClick(s); });
  command(AudioSettingsRestoreScToolButton, [this](QObject* s) { AudioSettingsRestoreScToolButtonClick(s); });
  command(AudioSettingsGetCUScToolButton, [this](QObject* s) { AudioSettingsGetCUScToolButtonClick(s); });
  for (QWidget* levels : std::initializer_list<QWidget*>{CentralUnitAudioScGroupBox, DelegateAudioScGroupBox})
    OperatorStep::RefuseDuringStep(*levels);
  TScCustomComboBox& box = AudioSettingsSelectScComboBox->ComboState();
  box.OnDropDown = [this](QObject* s) { AudioSettingsSelectScComboBoxDropDown(s); };
  box.OnClick = OperatorStep::Guard([this](QObject* s) { AudioSettingsSelectScComboBoxChange(s); });
  box.OnKeyPress = [this](QObject* s, char32_t& key) { AudioSettingsSelectScComboBoxKeyPress(s, key); };
  // What is typed here is a new name for the shown preset, not a search:
  // a completion would choose the preset the typing begins like, and the
  // rename would then act on that one.
  box.SetAutoComplete(false);
  // Focus and page events also come while the window's children are taken
  // down, after this window's own part is gone: they are dropped then.
  const std::weak_ptr<int> alive = handlersAlive_;
  AudioSettingsSelectScComboBox->OnExit = [this, alive](QObject* s) {
    if (!alive.expired()) AudioSettingsSelectScComboBoxExit(s);
  };
  sheet_->State().OnShow = [this, alive] {
    if (!alive.expired()) SystemAudioTabSheetShow();
  };
  sheet_->State().OnResize = [this, alive] {
    if (!alive.expired()) SystemAudioTabSheetResize();
  };
}

// ---------------------------------------------------------------------------
// The central unit's controls

// Algorithm of every central-unit level bar: the number shows the position;
// outside an update the value (maximum - position) is stored and flagged.
void AudioTab::LevelBarChanged(TScTrackBarWidget* bar, TScEdit* number, CentralUnitLevel& level) {
  TScTrackBar& b = bar->TrackBar();
  // The number is brought up to date before the updating_ test, so it also follows a move made by
  // the program; only the storing is held back.
  ShowNumber(number, b.Position());
  if (updating_) return;
  MarkChanged();
  // The bar runs against the value: with limits 0 .. 40, position 10 stores 30.
  // ApplyAudioSettingsToControls turns 30 back into position 10 by the same subtraction, so both
  // places must change together. The clamp keeps the result within the byte that holds it.
  level.value = static_cast<std::uint8_t>(std::clamp(b.Max() - b.Position(), 0, 255));
  level.push = true;
}

void AudioTab::EqBarChanged(TScTrackBarWidget* bar, TScEdit* number, CentralUnitLevel& level) {
  TScTrackBar& b = bar->TrackBar();
  // Each position shows as two units, with zero at position 6: position 0 reads -12 and position
  // 12 reads 12.
  ShowNumber(number, b.Position() * 2 - 12);
  if (updating_) return;
  MarkChanged();
  level.value = static_cast<std::uint8_t>(std::clamp(b.Position(), 0, 255));
  // The position was stored as it is, not turned round like a level bar's, and the flag is one for
  // low and high together instead of the level's own.
  Block().eqPush = true;
}

void AudioTab::SwitchClicked(TScGlyphButtonWidget* box, TScTrackBarWidget* bar, CentralUnitLevel& level) {
  if (updating_) return;
  MarkChanged();
  const bool on = box->GlyphButton().GetChecked();
  level.enabled = on;
  // Switching off greys the bar but leaves level.value alone, so switching on again brings the old
  // level back.
  bar->setEnabled(on);
  level.push = true;
}

void AudioTab::CompressionChanged(TScSpinEdit* spin, std::atomic<std::uint8_t>& value) {
  if (updating_) return;
  MarkChanged();
  // A spin of -6 stores 3. Both compressions share one flag, so a change of either is sent under
  // compressionPush.
  value = static_cast<std::uint8_t>(AudioLevels::CompressionFromSpin(spin->State().IntValue()));
  Block().compressionPush = true;
}

// The enabled state of Save is more than a hint to the operator: SaveAudioPresetAtClose reads it
// to learn whether something is unsaved. A new handler that changes the block has to come through
// here or light both buttons itself.
void AudioTab::MarkChanged() {
  AudioSettingsRestoreScToolButton->setEnabled(true);
  AudioSettingsSaveScToolButton->setEnabled(true);
}

void AudioTab::CUEQLowTrackBarChange(QObject*) { EqBarChanged(CUEQLowTrackBar, CUEQLowTrackBarEdit, Block().eqLow); }
void AudioTab::CUEQHighTrackBarChange(QObject*) {
  EqBarChanged(CUEQHighTrackBar, CUEQHighTrackBarEdit, Block().eqHigh);
}
void AudioTab::CUGlobalVolumeTrackBarChange(QObject*) {
  LevelBarChanged(CUGlobalVolumeTrackBar, CUGlobalVolumeLevelEdit, Block().volume);
}
void AudioTab::CULineInLevelTrackBarChange(QObject*) {
  LevelBarChanged(CULineInLevelTrackBar, CULineInLevelEdit, Block().lineIn);
}
void AudioTab::CUTeleInLevelTrackBarChange(QObject*) {
  LevelBarChanged(CUTeleInLevelTrackBar, CUTeleInLevelEdit, Block().teleIn);
}
void AudioTab::CULineToLineLevelTrackBarChange(QObject*) {
  LevelBarChanged(CULineToLineLevelTrackBar, CULineToLineLevelEdit, Block().lineToLine);
}
void AudioTab::CULineToTeleLevelTrackBarChange(QObject*) {
  LevelBarChanged(CULineToTeleLevelTrackBar, CULineToTeleLevelEdit, Block().lineToTele);
}
void AudioTab::CULineInEnabledCheckBoxClick(QObject*) {
  SwitchClicked(CULineInEnabledCheckBox, CULineInLevelTrackBar, Block().lineIn);
}
void AudioTab::CUTeleInEnabledCheckBoxClick(QObject*) {
  SwitchClicked(CUTeleInEnabledCheckBox, CUTeleInLevelTrackBar, Block().teleIn);
}
void AudioTab::CULineToLineEnabledCheckBoxClick(QObject*) {
  SwitchClicked(CULineToLineEnabledCheckBox, CULineToLineLevelTrackBar, Block().lineToLine);
}
void AudioTab::CULineToTeleEnabledCheckBoxClick(QObject*) {
  SwitchClicked(CULineToTeleEnabledCheckBox, CULineToTeleLevelTrackBar, Block().lineToTele);
}
void AudioTab::CUMicComp2UpDownChange(QObject*) { CompressionChanged(CUMicComp2UpDown, Block().compression2); }
void AudioTab::CUMicComp3UpDownChange(QObject*) { CompressionChanged(CUMicComp3UpDown, Block().compression3); }

void AudioTab::CUMicComp2UpDownChanging(QObject*, long double newValue, bool& allowChange) {
  // Only values above 0 are refused here; the lower end is held by the spin edit's minimum and
  // again in CompressionFromSpin.
  allowChange = newValue <= 0;
}

void AudioTab::CURoomTypeRadioGroupClick(QObject*) {
  if (updating_) return;
  const int index = CURoomTypeRadioGroup->ItemIndex();
  // With no item chosen the index is negative, and -1 would be stored as 255 in the byte.
  if (index < 0) return;
  MarkChanged();
  Block().roomType = static_cast<std::uint8_t>(index);
  Block().roomTypePush = true;
}

// The bar's own range decides the marks: 0 .. 40 gives -4, and MarksTick drops the sign, so every
// fourth position is marked.
int AudioTab::TickInterval(const TScTrackBar& bar) { return AudioLevels::TickInterval(bar.Min(), bar.Max()); }

namespace {

void DrawTickAt(TScTrackBar& bar, Canvas& canvas, Point at, int value, int interval) {
  // Counted from the bar's minimum, so the first position has a mark whatever the range: from 5
  // with interval 3 the marks stand at 5, 8, 11 and on.
  if (AudioLevels::MarksTick(value - bar.Min(), interval)) DrawSideMarks(bar, canvas, at);
}

}  // namespace

void AudioTab::CUGlobalVolumeTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, TickInterval(bar));
}
void AudioTab::CULineInLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, TickInterval(bar));
}
void AudioTab::CUTeleInLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, TickInterval(bar));
}
void AudioTab::CULineToLineLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, TickInterval(bar));
}
void AudioTab::CULineToTeleLevelTrackBarDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, TickInterval(bar));
}
void AudioTab::DUDelSpeakLowLevelSliderDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, 3);
}
void AudioTab::DUDelHeadpLowLevelSliderDrawTick(TScTrackBar& bar, Canvas& canvas, Point at, int value) {
  DrawTickAt(bar, canvas, at, value, 3);
}

// ---------------------------------------------------------------------------
// The delegate units' limits

void AudioTab::SliderMoved(bool lowMoved, TScTrackBarWidget* low, TScTrackBarWidget* high, TScEdit* lowNumber,
                           TScEdit* highNumber, float step, DelegateUnitLevels& levels) {
  // While updating_ is set, a moved slider shows its number and stops here; that is how the other
  // slider of the pair can follow without storing a level of its own.
  ShowNumber(lowMoved ? lowNumber : highNumber, (lowMoved ? low : high)->TrackBar().Position());
  if (updating_) return;
  AudioLevels::Pair positions{low->TrackBar().Position(), high->TrackBar().Position()};
  // Low moved to 12 with high at 9 pulls high to 12. The pair is then equal, so with step 2.0 and
  // limits wide enough LevelsAfterMove sets both levels, top 24 and base 23, and the following
  // slider has nothing left to store.
  const AudioLevels::Pair pulled = AudioLevels::PullPair(positions, lowMoved);
  if (pulled.low != positions.low || pulled.high != positions.high) {
    // The other slider follows, showing only its number.
    FlagRestorer updating(updating_, true);
    if (lowMoved)
      high->TrackBar().SetPosition(pulled.high);
    else
      low->TrackBar().SetPosition(pulled.low);
  }
  const AudioLevels::PairLevels set =
      AudioLevels::LevelsAfterMove(pulled, lowMoved, step, levels.lower.load(), levels.upper.load());
  // Only the levels LevelsAfterMove filled in are written. A move that leaves the sliders apart
  // sets the moved side alone, and the other keeps its exact value instead of one rounded to a
  // slider position.
  if (set.base) levels.base = static_cast<std::uint8_t>(*set.base);
  if (set.top) levels.top = static_cast<std::uint8_t>(*set.top);
  // A move does not ask the delegate units to keep the level; Save does that. store is cleared
  // before push is set, so that this push does not go out with the store of an earlier Save.
  levels.store = false;
  levels.push = true;
  MarkChanged();
}

void AudioTab::DUDelSpeakLowLevelSliderChange(QObject*) {
  SliderMoved(true, DUDelSpeakLowLevelSlider, DUDelSpeakHighLevelSlider, DUDelSpeakLowLevelNumberEdit,
              DUDelSpeakHighLevelNumberEdit, speakerStep_, Block().speaker);
}
void AudioTab::DUDelSpeakHighLevelSliderChange(QObject*) {
  SliderMoved(false, DUDelSpeakLowLevelSlider, DUDelSpeakHighLevelSlider, DUDelSpeakLowLevelNumberEdit,
              DUDelSpeakHighLevelNumberEdit, speakerStep_, Block().speaker);
}
void AudioTab::DUDelHeadpLowLevelSliderChange(QObject*) {
  SliderMoved(true, DUDelHeadpLowLevelSlider, DUDelHeadpHighLevelSlider, DUDelHeadpLowLevelNumberEdit,
              DUDelHeadpHighLevelNumberEdit, headphoneStep_, Block().headphone);
}
void AudioTab::DUDelHeadpHighLevelSliderChange(QObject*) {
  SliderMoved(false, DUDelHeadpLowLevelSlider, DUDelHeadpHighLevelSlider, DUDelHeadpLowLevelNumberEdit,
              DUDelHeadpHighLevelNumberEdit, headphoneStep_, Block().headphone);
}

void AudioTab::DUDelLooseTalkTimeEditKeyPress(QObject*, char32_t& key) {
  // Backspace, digits and the colon go through to the edit. Escape puts the stored time back, and
  // it is then swallowed like the remaining keys by setting key to 0, so no other character
  // reaches the text.
  if (key == U'\b' || (key >= U'0' && key <= U'9') || key == U':') return;
  if (key == 27)
    DUDelLooseTalkTimeEdit->State().SetText(
        timetexts::FormatDuration(Block().looseTalk.value.load() * 60).toStdString());
  key = 0;
}

// Returns whether the focus may leave. On false nothing is stored and the typed text stays for
// correction; on true the block holds the time in whole minutes.
bool AudioTab::DUDelLooseTalkTimeEditExit() {
  const std::int32_t seconds = timetexts::ParseDuration(QString::fromStdString(DUDelLooseTalkTimeEdit->State().Text()));
  if (seconds < 0) {
    formkit::MessageBox(LoadStr(strInvalidTimeText), MSGBOX_ICON_STOP);
    return false;
  }
  auto& looseTalk = Block().looseTalk;
  // Rounding comes before the limit test, so the limits are compared in minutes as they are kept:
  // 90 seconds become 2, 89 become 1.
  const int minutes = AudioLevels::RoundToMinutes(seconds);
  if (minutes < looseTalk.lower.load() || minutes > looseTalk.upper.load()) {
    formkit::MessageBox(QStringLiteral("Invalid time!"), MSGBOX_ICON_STOP);
    return false;
  }
  // Writes the text anew from the rounded minutes, so the edit shows what is stored and not what
  // was typed.
  DUDelLooseTalkTimeEdit->State().SetText(timetexts::FormatDuration(minutes * 60).toStdString());
  looseTalk.value = static_cast<std::uint8_t>(minutes);
  looseTalk.store = false;
  looseTalk.push = true;
  AudioSettingsRestoreScToolButton->setEnabled(true);
  AudioSettingsSaveScToolButton->setEnabled(true);
  AudioSettingsSelectScComboBox->setFocus();
  return true;
}

// ---------------------------------------------------------------------------
// The block into the controls

void AudioTab::ApplyAudioSettingsToControls() {
  CentralUnitParameters& p = Block();
  // Loading the block into the controls also sends it: updating_ is off because the bars' handlers
  // are to store and flag here. They light Save and Restore on the way, so callers set those two
  // buttons after this call, not before.
  updating_ = false;
  // The values go out as the central unit can take them.
  AudioLevels::ClampToLimits(p);

  auto eq = [&](TScTrackBarWidget* widget, CentralUnitLevel& level, void (AudioTab::*handler)(QObject*)) {
    TScTrackBar& b = widget->TrackBar();
    // Taken out before the range is set: new limits can shift the position, and the change handler
    // would then write that passing position into level.value.
    const int value = level.value.load();
    b.SetMax(level.upper.load());
    b.SetMin(level.lower.load());
    b.SetPosition(value);
    // Puts the wanted value back; the handler is then called by hand, so the number and eqPush are
    // set without relying on a change event from the bar.
    level.value = static_cast<std::uint8_t>(value);
    (this->*handler)(widget);
  };
  eq(CUEQLowTrackBar, p.eqLow, &AudioTab::CUEQLowTrackBarChange);
  eq(CUEQHighTrackBar, p.eqHigh, &AudioTab::CUEQHighTrackBarChange);

  auto level = [&](TScTrackBarWidget* widget, CentralUnitLevel& l, TScEdit* number, TScGlyphButtonWidget* box) {
    TScTrackBar& b = widget->TrackBar();
    // Level and state are read into locals first, so whatever a handler writes while the bar and
    // the box are set cannot alter what is being shown.
    const int value = l.value.load();
    const bool on = l.enabled.load();
    {
      // The range moves without storing anything.
      FlagRestorer quiet(updating_, true);
      b.SetMin(l.lower.load());
      b.SetMax(l.upper.load());
    }
    l.value = static_cast<std::uint8_t>(value);
    // The mirror of LevelBarChanged: with an upper limit of 40, value 30 goes to position 10. The
    // quiet part has ended, so a change handler run by this move turns 10 back into 30 and raises
    // push.
    b.SetPosition(b.Max() - value);
    ShowNumber(number, b.Position());
    if (box) {
      box->GlyphButton().SetChecked(on);
      widget->setEnabled(on);
    }
  };
  level(CUGlobalVolumeTrackBar, p.volume, CUGlobalVolumeLevelEdit, nullptr);
  level(CULineInLevelTrackBar, p.lineIn, CULineInLevelEdit, CULineInEnabledCheckBox);
  level(CULineToLineLevelTrackBar, p.lineToLine, CULineToLineLevelEdit, CULineToLineEnabledCheckBox);
  level(CUTeleInLevelTrackBar, p.teleIn, CUTeleInLevelEdit, CUTeleInEnabledCheckBox);
  level(CULineToTeleLevelTrackBar, p.lineToTele, CULineToTeleLevelEdit, CULineToTeleEnabledCheckBox);

  const int version = p.CentralUnitVersion.load();
  if (AudioLevels::LineOutLayout(version)) {
    CULineToLineScLabel->Label().SetCaption("Line\r\nOut");
    CULineToLineLevelTrackBar->setToolTip(QStringLiteral("Line Out level"));
  } else {
    CULineToLineScLabel->Label().SetCaption("Line->\r\nLine");
    CULineToLineLevelTrackBar->setToolTip(QStringLiteral("Line In to Line Out level"));
  }
  CULineToLineEnabledCheckBox->setToolTip(QStringLiteral("Output On/Off"));
  // Centres the label on its bar, whatever width it has with the new caption. With the sizes given
  // at the start, 263 + 15 - 22 puts it at 256, and both centres lie at 278.
  CULineToLineScLabel->move(
      CULineToLineLevelTrackBar->x() + CULineToLineLevelTrackBar->width() / 2 - CULineToLineScLabel->width() / 2,
      CULineToLineScLabel->y());

  const AudioLevels::Compensation compensation = AudioLevels::CompensationFor(version);
  // Both are set at each load, so with an unread version of 0 neither is visible, and when the
  // version changes the one no longer wanted goes away.
  CUMicCompGroupBox->setVisible(compensation == AudioLevels::Compensation::Compression);
  CURoomTypeRadioGroup->setVisible(compensation == AudioLevels::Compensation::RoomType);
  if (compensation == AudioLevels::Compensation::RoomType) {
    CURoomTypeRadioGroup->SetItemIndex(p.roomType.load());
  } else if (compensation == AudioLevels::Compensation::Compression) {
    const int c2 = p.compression2.load(), c3 = p.compression3.load();
    // An odd spin value does not come back as it was: -5 is stored as 2 and returns as -4.
    CUMicComp2UpDown->State().SetValue(AudioLevels::SpinFromCompression(c2));
    CUMicComp3UpDown->State().SetValue(AudioLevels::SpinFromCompression(c3));
  }

  // Both steps have to be set before the sliders are placed below, and SliderMoved goes on using
  // them until the next load. Limits 0 .. 63 give 64 / 32, a step of 2.0.
  speakerStep_ = AudioLevels::DelegateStep(p.speaker.lower.load(), p.speaker.upper.load());
  headphoneStep_ = AudioLevels::DelegateStep(p.headphone.lower.load(), p.headphone.upper.load());

  DUDelLooseTalkTimeEdit->State().SetText(timetexts::FormatDuration(p.looseTalk.value.load() * 60).toStdString());
  p.looseTalk.store = false;
  p.looseTalk.push = true;

  {
    // With updating_ on, the sliders' handlers only show numbers, so the block keeps the preset's
    // exact levels. At step 2.0 a base of 23 stands at position 11, which would come back as 22 if
    // the move were stored.
    FlagRestorer updating(updating_, true);
    auto place = [](TScTrackBarWidget* slider, TScEdit* number, int value, float step) {
      // An upper limit one under the lower gives a step of 0; that is caught before the division,
      // and the slider goes to position 0.
      const int position = step > 0 ? static_cast<int>(static_cast<float>(value) / step) : 0;
      slider->TrackBar().SetPosition(position);
      ShowNumber(number, slider->TrackBar().Position());
    };
    place(DUDelSpeakLowLevelSlider, DUDelSpeakLowLevelNumberEdit, p.speaker.base.load(), speakerStep_);
    place(DUDelSpeakHighLevelSlider, DUDelSpeakHighLevelNumberEdit, p.speaker.top.load(), speakerStep_);
    place(DUDelHeadpLowLevelSlider, DUDelHeadpLowLevelNumberEdit, p.headphone.base.load(), headphoneStep_);
    place(DUDelHeadpHighLevelSlider, DUDelHeadpHighLevelNumberEdit, p.headphone.top.load(), headphoneStep_);
    for (DelegateUnitLevels* pair : {&p.speaker, &p.headphone}) {
      // The handlers stored and flagged nothing for these levels, so the flags are set here by
      // hand: the levels are sent, but the units are not asked to keep them.
      pair->store = false;
      pair->push = true;
    }
  }
  // Comes after the loading, so in a locked tab the controls are greyed again whatever the steps
  // above enabled.
  UpdateAudioControls();
  updating_ = false;
}

// ---------------------------------------------------------------------------
// Lock and layout

void AudioTab::UpdateAudioControls() {
  const bool on = !locked_;
  // Greys the toolbar as a whole and leaves the buttons' own states alone, so that Activate, Save
  // and Restore come back after a lock as they were before it.
  AudioSettingTabScToolbar->setEnabled(on);
  if (on) {
    const Table* table = PresetTable();
    // Delete needs two presets, the same limit DeleteCurrent keeps; with no open table it is off
    // as well.
    const bool several = table && table->RecordCount() >= 2;
    AudioSettingsDeleteSettingScToolButton->setEnabled(several);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           CUEQLowTrackBar, CUEQHighTrackBar, CUGlobalVolumeTrackBar, CULineInLevelTrackBar, CUTeleInLevelTrackBar,
           CULineToLineLevelTrackBar, CULineToTeleLevelTrackBar, CULineInEnabledCheckBox, CUTeleInEnabledCheckBox,
           CULineToLineEnabledCheckBox, CULineToTeleEnabledCheckBox, DUDelSpeakLowLevelSlider,
           DUDelSpeakHighLevelSlider, DUDelHeadpLowLevelSlider, DUDelHeadpHighLevelSlider, DUDelLooseTalkTimeEdit,
           CUMicComp2UpDown, CUMicComp3UpDown, CURoomTypeRadioGroup})
    w->setEnabled(on);
}

void AudioTab::SystemAudioTabSheetShow() {
  // Decided anew each time the sheet is shown. The password is asked only for protected settings,
  // and before the central unit is looked at; a refused password or a central unit that has not
  // answered locks the tab.
  locked_ = (host_.AudioSettingsProtected() && !host_.AskOperatorPassword()) || !host_.CentralUnitAnswered();
  UpdateAudioControls();
  if (!locked_) AudioSettingsSelectScComboBox->setFocus();
}

void AudioTab::SystemAudioTabSheetResize() {
  const int width = sheet_->width();
  AudioSettingTabScToolbar->resize(width, kAudioToolbarHeight);
  const int cuWidth = CentralUnitAudioScGroupBox->width(), duWidth = DelegateAudioScGroupBox->width();
  // Centres the two groups as one block of 480 + 4 + 310 = 794: a sheet 1000 wide gives left 103,
  // and the delegate group starts at 587.
  const int left = (width - (cuWidth + duWidth + 4)) / 2;
  CentralUnitAudioScGroupBox->move(left, CentralUnitAudioScGroupBox->y());
  DelegateAudioScGroupBox->move(left + cuWidth + 4, DelegateAudioScGroupBox->y());
}

void AudioTab::AudioCentralUnitControlsEnabled() {
  ApplyAudioSettingsToControls();
  // Done after the load, because the bars' handlers light both buttons during it; what was just
  // loaded is no unsaved change.
  AudioSettingsSaveScToolButton->setEnabled(false);
  AudioSettingsRestoreScToolButton->setEnabled(false);
  if (Table* table = PresetTable())
    AudioSettingsSelectScComboBox->ComboState().SetText(AudioPresetTable(*table).CurrentName().toStdString());
}

// ---------------------------------------------------------------------------
// Presets

void AudioTab::AudioSettingsAddSettingScToolButtonClick(QObject* sender) {
  Table* table = PresetTable();
  if (!table) return;
  const bool copy = sender == AudioSettingCopyScToolButton;
  AudioPresetTable presets(*table);
  ControlsOff quiet(*table);
  TInputStringForm dialog(nullptr);
  dialog.SetPrompt(QStringLiteral("Enter a name for the new setting:"));
  dialog.SetOKButtonCaption(QStringLiteral("OK"));
  dialog.SetCancelButtonCaption(QStringLiteral("Cancel"));
  // Asks until a name is taken or the operator cancels; each round starts with an empty text.
  for (;;) {
    dialog.SetText(QString());
    if (dialog.ShowModal() != kModalOk) return;
    const QString name = dialog.GetText();
    // Copy takes what the block holds now, changes not yet saved included; Add takes what the
    // central unit reported at start-up. The values are read after the dialog has closed, so a
    // change made while it was open is in them.
    const AudioPresetTable::Values values =
        copy ? AudioPresetTable::CurrentValues(Block()) : AudioPresetTable::ReadBackValues(Block());
    switch (presets.Add(name, values)) {
      // The new preset is neither chosen nor activated, since Add keeps the current row; the box
      // lists it at its next drop-down.
      case AudioPresetTable::NameCheck::Ok: return;
      case AudioPresetTable::NameCheck::Used:
        formkit::MessageBox(QStringLiteral("The name is already used, enter another name or cancel"), MSGBOX_ICON_STOP);
        break;
      case AudioPresetTable::NameCheck::Invalid:
        formkit::MessageBox(QStringLiteral("A preset name has 1 to %1 characters, enter another name or cancel")
                                .arg(AudioPresetTable::kMaxNameLength),
                            MSGBOX_ICON_STOP);
        break;
    }
  }
}

void AudioTab::AudioSettingsDeleteSettingScToolButtonClick(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  AudioPresetTable presets(*table);
  if (presets.Count() < 2) return;
  const QString name = presets.CurrentName();
  if (formkit::MessageBox(QStringLiteral("Delete audio setting '%1'?").arg(name), MSGBOX_ICON_QUESTION,
                          MSGBOX_BUTTONS_OK_CANCEL, 1) != kModalOk)
    return;
  if (!presets.DeleteCurrent()) return;
  // After the delete another row is current. Its name is shown and it is activated at once, so
  // that the box, the block and the stored name do not stay with the deleted preset.
  AudioSettingsSelectScComboBox->ComboState().SetText(presets.CurrentName().toStdString());
  AudioSettingsExecuteScToolButtonClick(nullptr);
}

void AudioTab::AudioSettingsExecuteScToolButtonClick(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  AudioPresetTable presets(*table);
  if (presets.Count() == 0) return;
  // PutValues raises no flag; ApplyAudioSettingsToControls, right after it, holds the values
  // within the limits, shows them and raises the push flags. The two belong together in this
  // order.
  AudioPresetTable::PutValues(presets.CurrentRowValues(), Block());
  ApplyAudioSettingsToControls();
  const QString name = presets.CurrentName();
  // The stored name and presetName_ change together, here and in RenameCurrentPreset; Restore
  // later looks for the stored one.
  SetRegistryPresetName(name);
  presetName_ = name.toStdString();
  AudioSettingsExecuteScToolButton->setEnabled(false);
  AudioSettingsSaveScToolButton->setEnabled(false);
  AudioSettingsRestoreScToolButton->setEnabled(false);
}

void AudioTab::AudioSettingsSaveScToolButtonClick(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  AudioPresetTable presets(*table);
  if (presets.Count() == 0) return;
  CentralUnitParameters& p = Block();
  try {
    // Writes the block's values into the table's current row. SaveCurrent passes a failure on
    // after giving up its edit, so nothing below runs then: Save stays lit, and the delegate units
    // are not asked to keep levels that no preset holds.
    presets.SaveCurrent(AudioPresetTable::CurrentValues(p));
  } catch (const std::exception& e) {
    // Nothing was written: the changes stay in the tab to be saved again.
    formkit::MessageBox(QString::fromStdString(e.what()), MSGBOX_ICON_STOP);
    return;
  }
  // The delegate units keep these three settings as their own from now on.
  for (DelegateUnitLevels* pair : {&p.speaker, &p.headphone}) {
    // Set before push, so that the push already asks the units to keep the levels.
    pair->store = true;
    pair->push = true;
  }
  p.looseTalk.store = true;
  p.looseTalk.push = true;
  AudioSettingsSaveScToolButton->setEnabled(false);
  AudioSettingsExecuteScToolButton->setEnabled(false);
}

void AudioTab::AudioSettingsRestoreScToolButtonClick(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  AudioPresetTable presets(*table);
  const QString wanted = RegistryPresetName();
  // A stored name that no preset has any more leaves the current row alone, and that preset is
  // then activated instead.
  if (!wanted.isEmpty()) presets.Select(wanted);
  AudioSettingsSelectScComboBox->ComboState().SetText(presets.CurrentName().toStdString());
  AudioSettingsExecuteScToolButtonClick(nullptr);
}

void AudioTab::AudioSettingsGetCUScToolButtonClick(QObject*) {
  CentralUnitParameters& p = Block();
  // Uses only what the block has kept from start-up: no question goes to the central unit here.
  // The four inputs and outputs come out switched on. No open table is needed, and no preset is
  // changed until Save.
  AudioPresetTable::PutValues(AudioPresetTable::ReadBackValues(p), p);
  ApplyAudioSettingsToControls();
  AudioSettingsRestoreScToolButton->setEnabled(true);
  AudioSettingsSaveScToolButton->setEnabled(true);
}

void AudioTab::AudioSettingsSelectScComboBoxDropDown(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  TScCustomComboBox& box = AudioSettingsSelectScComboBox->ComboState();
  // The text is put back after the refill, so a half-typed name is not lost by opening the list.
  const std::string text = box.Text();
  box.ClearItems();
  for (const QString& name : AudioPresetTable(*table).Names()) box.Add(name.toStdString());
  box.SetText(text);
}

void AudioTab::AudioSettingsSelectScComboBoxChange(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  TScCustomComboBox& box = AudioSettingsSelectScComboBox->ComboState();
  const int index = box.ItemIndex();
  if (index < 0) return;
  AudioPresetTable presets(*table);
  if (!presets.Select(QString::fromStdString(box.Item(index)))) return;
  box.SetText(presets.CurrentName().toStdString());
  // Choosing only moves the table to the preset. The block and the level controls keep their
  // values until Activate, so the box can name a preset whose levels are not in use yet.
  AudioSettingsExecuteScToolButton->setEnabled(true);
}

void AudioTab::AudioSettingsSelectScComboBoxKeyPress(QObject* sender, char32_t& key) {
  Table* table = PresetTable();
  if (!table) return;
  TScCustomComboBox& box = AudioSettingsSelectScComboBox->ComboState();
  if (key == U'\r') {
    key = 0;
    // The rename writes the presets and may ask: a command like the
    // presets' buttons, not taken inside a step.
    OperatorStep::Guard([this, table](QObject*) { RenameCurrentPreset(*table); })(sender);
  } else if (key == 27) {
    key = 0;
    box.SetText(AudioPresetTable(*table).CurrentName().toStdString());
  }
}

void AudioTab::RenameCurrentPreset(Table& table) {
  TScCustomComboBox& box = AudioSettingsSelectScComboBox->ComboState();
  AudioPresetTable presets(table);
  const QString name = QString::fromStdString(box.Text());
  // The active preset is the one the settings name (its values were last
  // activated): it keeps its place there under its new name, also when it
  // was chosen again in the box meanwhile and Activate is lit.
  const bool active = presets.Count() > 0 && presets.CurrentName() == RegistryPresetName();
  AudioPresetTable::NameCheck check;
  {
    // Whether the preset is active was worked out before this, since afterwards the current name
    // is already the new one. The scope ends before the messages below, so quiet does not last
    // while one of them waits for an answer.
    ControlsOff quiet(table);
    check = presets.RenameCurrent(name);
  }
  if (check == AudioPresetTable::NameCheck::Used) {
    formkit::MessageBox(QStringLiteral("The name is already used"), MSGBOX_ICON_STOP);
  } else if (check == AudioPresetTable::NameCheck::Invalid) {
    formkit::MessageBox(QStringLiteral("A preset name has 1 to %1 characters").arg(AudioPresetTable::kMaxNameLength),
                        MSGBOX_ICON_STOP);
  } else if (active) {
    // Without this the settings would still name the old preset, and the next Restore would not
    // find it.
    SetRegistryPresetName(name);
    presetName_ = name.toStdString();
  }
  // Reached after a refusal too: the box shows the name the table holds, so a refused name
  // disappears.
  box.SetText(presets.CurrentName().toStdString());
}

void AudioTab::AudioSettingsSelectScComboBoxExit(QObject*) {
  Table* table = PresetTable();
  if (!table) return;
  // A new name is taken by Enter alone; leaving the box drops what was typed and shows the current
  // preset.
  AudioSettingsSelectScComboBox->ComboState().SetText(AudioPresetTable(*table).CurrentName().toStdString());
}

void AudioTab::LoadStoredPreset() {
  // Touches no control: the tab shows the block only with the next ApplyAudioSettingsToControls.
  // With no open table presetName_ keeps its value.
  if (Table* table = PresetTable()) presetName_ = LoadAudioPreset(*table, Block());
}

void AudioTab::SaveAudioPresetAtClose() {
  // Asks for the button's own state, which a locked toolbar does not change, so changes made
  // before a lock are still saved at the close. The handler is called directly and not through the
  // button's step guard.
  if (OwnEnabled(AudioSettingsSaveScToolButton)) AudioSettingsSaveScToolButtonClick(nullptr);
}

}  // namespace vandrel
