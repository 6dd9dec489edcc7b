/*
 * Shows the central unit's serial number, firmware versions, channel states and levels, and link
 * errors in a fixed-size window, with all data coming through the host interface. Data arrives on
 * two paths: showing the window fills in the identity and queues one read of the on/off levels,
 * while a one-second timer polls channel status and link errors. The flags shown_ and readDue_
 * keep the queued read single and drop it if the window is hidden first. A third flag, errorHold_,
 * freezes a link error on screen until it is cleared. Hiding stops the timer and stores the window
 * position.
 */
#include "console/StatusBox.h"

#include <QPointer>
#include <utility>

#include "console/OperatorStep.h"
#include "console/SmallDialogs.h"
#include "console/StatusBoxHost.h"
#include "controls/ScLabel.h"
#include "controls/ScTextEffects.h"
#include "engine/Regstri.h"
#include "engine/StringTable.h"
#include "platform/forms/FormKit.h"
#include "platform/forms/StdControls.h"
#include "platform/os/SettingsBatch.h"
#include "platform/os/SettingsStore.h"
#include "seating/HourGlass.h"

namespace vandrel {

// Constructing a TStatusBox does not assign this pointer, so it stays null until it is set
// separately.
TStatusBox* StatusBox = nullptr;

// Pads with zeros to eight digits, so 1234 gives 00001234; a longer number is kept whole.
QString SerialNumberText(std::uint32_t serial) { return QStringLiteral("%1").arg(serial, 8, 10, QLatin1Char('0')); }

QString UnitVersionText(std::uint16_t version) {
  // Hundredths: the point goes before the last two digits, so that a
  // version of 10 or more reads 10.00 and not 1.000.
  QString digits = QStringLiteral("%1").arg(version, 3, 10, QLatin1Char('0'));
  // The padding to three digits guarantees a digit before the point: 5 becomes 005 and then 0.05,
  // and 123 becomes 1.23.
  return digits.insert(digits.size() - 2, QLatin1Char('.'));
}

// Maps the byte range linearly onto 0 to 5 volts: 255 / 51 gives 5.00 and 128 / 51 gives 2.51.
QString LevelVoltText(std::uint8_t level, const NumberFormat& format) {
  return FloatToFixedText(static_cast<long double>(level) / 51.0L, 2, 18, format) + QStringLiteral(" Volt");
}

QString ChannelStateText(bool inUse, bool blocked) {
  // Blocked takes precedence, so a channel that is both in use and blocked shows the dashes.
  if (blocked) return QStringLiteral("- - - -");
  return LoadStr(inUse ? strChannelBusy : strChannelFree);
}

namespace {

constexpr int kLabelHeight = 17, kRowStep = 22;

void SetLabelText(TScLabelWidget* label, const QString& text) { label->Label().SetCaption(text.toStdString()); }

void SetLabelTextColor(TScLabelWidget* label, TColor color) {
  Font font = label->Label().GetFont();
  // The timer sets the colour on each tick that polls the link, so an unchanged colour returns
  // before the font is set again.
  if (font.color == static_cast<Color>(color)) return;
  font.color = static_cast<Color>(color);
  label->Label().SetFont(font);
}

}  // namespace

TStatusBox::TStatusBox(QWidget* owner, StatusBoxHost& host) : Form(owner, QStringLiteral("StatusBox")), host_(host) {
  // A fixed-size dialog with only a system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kDesignedWidth, kDesignedHeight);

  // Auto-size is off so that the frame keeps its given width when the timer changes the text.
  auto framed = [this](const char* name, int left, int top, int width) {
    auto* label = new TScLabelWidget(this, QString::fromLatin1(name));
    label->Label().SetAutoSize(false);
    label->Label().SetBorderOuter(fsLowered);
    label->Label().SetAlignment(taCenter);
    label->setGeometry(left, top, width, kLabelHeight);
    return label;
  };
  // Captions start out empty; SetTexts fills them in once all the labels exist.
  auto caption = [this](const char* name, int left, int top) {
    return formkit::MakeLabel(this, QString::fromLatin1(name), QString(), left, top);
  };
  // Top rows: the unit's identity.
  Label1 = caption("Label1", 8, 10);
  ShowCentSerNum = framed("ShowCentSerNum", 100, 8, 80);
  Label2 = caption("Label2", 8, 10 + kRowStep);
  ShowCentProgVer = framed("ShowCentProgVer", 100, 8 + kRowStep, 80);
  Label3 = caption("Label3", 200, 10 + kRowStep);
  ShowCentDelProgVer = framed("ShowCentDelProgVer", 280, 8 + kRowStep, 80);
  // The channel columns: state, level, on/off level.
  const int top = 8 + 3 * kRowStep;
  // Left edges of channels one to three and the data channel. At 92 pixels apart with labels 86
  // wide, they leave a gap of 6.
  const int columns[4] = {100, 192, 284, 376};
  Label6 = caption("Label6", columns[0], top);
  Label7 = caption("Label7", columns[1], top);
  Label8 = caption("Label8", columns[2], top);
  DataChannelCaption = caption("DataChannelCaption", columns[3], top);
  ChannelOneStatusLabel = framed("ChannelOneStatusLabel", columns[0], top + kRowStep, 86);
  ChannelTwoStatusLabel = framed("ChannelTwoStatusLabel", columns[1], top + kRowStep, 86);
  ChannelThreeStatusLabel = framed("ChannelThreeStatusLabel", columns[2], top + kRowStep, 86);
  ChannelOneLevelLabel = framed("ChannelOneLevelLabel", columns[0], top + 2 * kRowStep, 86);
  ChannelTwoLevelLabel = framed("ChannelTwoLevelLabel", columns[1], top + 2 * kRowStep, 86);
  ChannelThreeLevelLabel = framed("ChannelThreeLevelLabel", columns[2], top + 2 * kRowStep, 86);
  DataChannelLevelLabel = framed("DataChannelLevelLabel", columns[3], top + 2 * kRowStep, 86);
  ChannelOneMuteLevelLabel = framed("ChannelOneMuteLevelLabel", columns[0], top + 3 * kRowStep, 86);
  ChannelTwoMuteLevelLabel = framed("ChannelTwoMuteLevelLabel", columns[1], top + 3 * kRowStep, 86);
  ChannelThreeMuteLevelLabel = framed("ChannelThreeMuteLevelLabel", columns[2], top + 3 * kRowStep, 86);
  DataChannelMuteLevelLabel = framed("DataChannelMuteLevelLabel", columns[3], top + 3 * kRowStep, 86);
  Label9 = caption("Label9", 8, top + 4 * kRowStep + 2);
  ShowSerComErr = framed("ShowSerComErr", 150, top + 4 * kRowStep, 220);

  // The timer already runs from construction, so a tick can reach the host before the window is
  // first shown. The labels it writes to must therefore be created above.
  UpdateTimer = new Timer(this, QStringLiteral("UpdateTimer"));
  UpdateTimer->SetInterval(1000);
  UpdateTimer->SetEnabled(true);
  UpdateTimer->OnTimer = [this](QObject* sender) { UpdateTimerTimer(sender); };
  ShowSerComErr->Label().OnDblClick = [this](QObject* sender) { ShowSerComErrDblClick(sender); };
  OnShow = [this](QObject* sender) { FormShow(sender); };
  OnHide = [this](QObject* sender) { FormHide(sender); };
  OnClose = [this](QObject* sender, CloseAction& action) { FormClose(sender, action); };

  if (SettingsRegistry)
    move(ReadRegistryInteger("StatusFormLeft", kDesignedLeft), ReadRegistryInteger("StatusFormTop", kDesignedTop));
  else
    move(kDesignedLeft, kDesignedTop);
  // Must follow the creation of all labels, since it dereferences each of them.
  SetTexts();
  AdvanceStartupProgress();
}

void TStatusBox::SetTexts() {
  SetCaption(LoadStr(strSystemStatus));
  Label1->SetCaption(LoadStr(strSerialNumberCaption));
  ShowCentSerNum->setToolTip(LoadStr(strSerialNumberHint));
  Label2->SetCaption(LoadStr(strFirmwareCaption));
  ShowCentProgVer->setToolTip(LoadStr(strFirmwareHint));
  Label3->SetCaption(LoadStr(strDelegateFirmwareCaption));
  ShowCentDelProgVer->setToolTip(LoadStr(strDelegateFirmwareHint));
  DataChannelCaption->SetCaption(LoadStr(strDataChannelCaption));
  DataChannelLevelLabel->setToolTip(LoadStr(strDataChannelLevelHint));
  DataChannelMuteLevelLabel->setToolTip(LoadStr(strDataChannelMuteHint));
  const struct {
    Label* caption;
    TScLabelWidget* status;
    TScLabelWidget* level;
    TScLabelWidget* mute;
    // First of four consecutive string ids: caption, then the hints for state, level and on/off
    // level. Reordering these ids in the string table would mix up the texts.
    int first;
  } channels[] = {
      {Label6, ChannelOneStatusLabel, ChannelOneLevelLabel, ChannelOneMuteLevelLabel, strChannelOneCaption},
      {Label7, ChannelTwoStatusLabel, ChannelTwoLevelLabel, ChannelTwoMuteLevelLabel, strChannelTwoCaption},
      {Label8, ChannelThreeStatusLabel, ChannelThreeLevelLabel, ChannelThreeMuteLevelLabel, strChannelThreeCaption},
  };
  for (const auto& c : channels) {
    c.caption->SetCaption(LoadStr(c.first));
    c.status->setToolTip(LoadStr(c.first + 1));
    c.level->setToolTip(LoadStr(c.first + 2));
    c.mute->setToolTip(LoadStr(c.first + 3));
  }
  Label9->SetCaption(LoadStr(strSerialCommunicationCaption));
  ShowSerComErr->setToolTip(LoadStr(strDoubleClickToClear));
  // Has to come last, because centring uses the caption widths that result from the texts set
  // above.
  CentreCaptions();
}

void TStatusBox::CentreCaptions() {
  const std::pair<Label*, QWidget*> pairs[] = {{DataChannelCaption, DataChannelLevelLabel},
                                               {Label6, ChannelOneStatusLabel},
                                               {Label7, ChannelTwoStatusLabel},
                                               {Label8, ChannelThreeStatusLabel}};
  // Shifts each caption by half the width difference: over a column at 100 that is 86 wide, a
  // caption 40 wide moves to 123. A caption wider than its column overhangs equally on both sides.
  for (const auto& [caption, column] : pairs)
    caption->move(column->x() + (column->width() - caption->width()) / 2, caption->y());
}

void TStatusBox::FormShow(QObject*) {
  SetLabelText(ShowCentSerNum, SerialNumberText(host_.CentralUnitSerialNumber()));
  SetLabelText(ShowCentProgVer, UnitVersionText(host_.CentralUnitVersion()));
  SetLabelText(ShowCentDelProgVer, UnitVersionText(host_.DelegateUnitVersion()));
  // The read waits for the central unit with events processed: a step of its
  // own. Shown inside a step under way (the window shown again while that
  // step waits), the window reads once that step has ended, not inside it,
  // and shows no level meanwhile; a window hidden again before then reads
  // nothing, and one shown twice reads once.
  for (TScLabelWidget* label : MuteLabels()) SetLabelText(label, {});
  // Set before the read is queued, because ReadMuteLevels gives up when this flag is false.
  shown_ = true;
  if (!std::exchange(readDue_, true))
    OperatorStep::AfterStep([box = QPointer<TStatusBox>(this)] {
      // The box may be destroyed before the step ends; the QPointer is then null and the read is
      // skipped.
      if (box) box->ReadMuteLevels();
    });
  UpdateTimer->SetEnabled(true);
  host_.SetStatusWindowShown(true);
}

// The order must match the level bytes that the host fills in, as ReadMuteLevels pairs them by
// index.
std::array<TScLabelWidget*, 4> TStatusBox::MuteLabels() const {
  return {ChannelOneMuteLevelLabel, ChannelTwoMuteLevelLabel, ChannelThreeMuteLevelLabel, DataChannelMuteLevelLabel};
}

void TStatusBox::ReadMuteLevels() {
  // Cleared before the wait, so that hiding and showing the window again while the read is under
  // way queues a fresh read.
  readDue_ = false;
  if (!shown_) return;
  std::uint8_t levels[4] = {};
  // Without an answer there is nothing to show: the labels stay empty
  // rather than showing a level nobody measured.
  bool read = false;
  {
    // The inner block ends the step and the hourglass before the result is evaluated and the
    // labels are written.
    const OperatorStep step;
    const HourGlass wait;
    read = host_.ReadMuteLevels(levels);
  }
  if (!read) return;
  const std::array<TScLabelWidget*, 4> labels = MuteLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) SetLabelText(labels[i], LevelVoltText(levels[i]));
}

// Bytes 0 to 2 hold in use, level and blocked for channel one, and bytes 3 to 5 the same for
// channel two. Channel three breaks the pattern: its blocked flag is byte 9, because byte 8 is the
// data channel's level.
void TStatusBox::UpdateTimerTimer(QObject*) {
  std::uint8_t status[10] = {};
  host_.GetChannelStatus(status);
  SetLabelText(ChannelOneStatusLabel, ChannelStateText(status[0] != 0, status[2] != 0));
  SetLabelText(ChannelTwoStatusLabel, ChannelStateText(status[3] != 0, status[5] != 0));
  SetLabelText(ChannelThreeStatusLabel, ChannelStateText(status[6] != 0, status[9] != 0));
  SetLabelText(ChannelOneLevelLabel, LevelVoltText(status[1]));
  SetLabelText(ChannelTwoLevelLabel, LevelVoltText(status[4]));
  SetLabelText(ChannelThreeLevelLabel, LevelVoltText(status[7]));
  SetLabelText(DataChannelLevelLabel, LevelVoltText(status[8]));
  // While an error is held, the host is not asked for another one, so the first error stays
  // readable; the channel labels above still update.
  if (errorHold_) return;
  int code = host_.TakeLinkError();
  // Keeps the string index within the seven consecutive link texts, 0 meaning no error.
  if (code < 0 || code > 6) code = 0;
  SetLabelText(ShowSerComErr, LoadStr(strLinkNoErrors + code));
  SetLabelTextColor(ShowSerComErr, code != 0 ? clRed : clWindowText);
  errorHold_ = code != 0;
}

// Only releases the hold. The old text stays until the next tick, up to a second later, replaces
// it with the code taken then.
void TStatusBox::ShowSerComErrDblClick(QObject*) { errorHold_ = false; }

// Unlike the double click, this resets text and colour at once without waiting for a tick. It
// takes no code from the host, so the next tick can still show one.
void TStatusBox::ClearLinkError() {
  errorHold_ = false;
  SetLabelText(ShowSerComErr, LoadStr(strLinkNoErrors));
  SetLabelTextColor(ShowSerComErr, clWindowText);
}

void TStatusBox::FormHide(QObject*) {
  // Also cancels a read that is queued but has not started.
  shown_ = false;
  UpdateTimer->SetEnabled(false);
  if (SettingsRegistry) {
    SettingsStore& store = OpenedSettingsRegistry();
    // Both coordinates go into one batch, which is committed only after the second write.
    SettingsBatch batch(store);
    store.WriteInteger("StatusFormLeft", x());
    store.WriteInteger("StatusFormTop", y());
    batch.Commit();
  }
  // During shutdown of the main form the host is not told of the hiding, so this call does not
  // overwrite the shown state reported by FormShow.
  if (!host_.MainFormClosing()) host_.SetStatusWindowShown(false);
}

// Leaves the close action as it came in and only passes the event on to the host.
void TStatusBox::FormClose(QObject*, CloseAction&) { host_.StatusWindowClosed(); }

}  // namespace vandrel
