#pragma once

// TStatusBox: the central unit's serial number and firmware versions, the
// speaking and data channels' states and levels, and the link's last error,
// held until the operator double-clicks it.

#include <QString>
#include <array>
#include <cstdint>

#include "platform/forms/Form.h"
#include "platform/os/FormatText.h"

namespace vandrel {

class Label;
class StatusBoxHost;
class TScLabelWidget;
class Timer;

// The texts the window shows.
// Serial number: eight digits with leading zeros.
QString SerialNumberText(std::uint32_t serial);
// Firmware version in hundredths: "2.06" for 206, "0.05" for 5.
QString UnitVersionText(std::uint16_t version);
// A level byte in volts (255 is 5.00) with two decimals and " Volt".
QString LevelVoltText(std::uint8_t level, const NumberFormat& format = LocaleNumberFormat());
// "- - - -" for a blocked channel, else "Busy" or "Free".
QString ChannelStateText(bool inUse, bool blocked);

class TStatusBox : public Form {
 public:
  static constexpr int kDesignedLeft = 200, kDesignedTop = 150;
  static constexpr int kDesignedWidth = 480, kDesignedHeight = 200;

  TStatusBox(QWidget* owner, StatusBoxHost& host);

  void SetTexts();
  void FormShow(QObject* sender);
  void FormHide(QObject* sender);
  void FormClose(QObject* sender, CloseAction& action);
  void UpdateTimerTimer(QObject* sender);
  void ShowSerComErrDblClick(QObject* sender);
  // The line answers again: the error held since it went silent is cleared.
  void ClearLinkError();

  bool ErrorHold() const { return errorHold_; }

  TScLabelWidget* ShowCentSerNum;
  TScLabelWidget* ShowCentProgVer;
  TScLabelWidget* ShowCentDelProgVer;
  TScLabelWidget* ChannelOneStatusLabel;
  TScLabelWidget* ChannelTwoStatusLabel;
  TScLabelWidget* ChannelThreeStatusLabel;
  TScLabelWidget* ChannelOneLevelLabel;
  TScLabelWidget* ChannelTwoLevelLabel;
  TScLabelWidget* ChannelThreeLevelLabel;
  TScLabelWidget* DataChannelLevelLabel;
  TScLabelWidget* ChannelOneMuteLevelLabel;
  TScLabelWidget* ChannelTwoMuteLevelLabel;
  TScLabelWidget* ChannelThreeMuteLevelLabel;
  TScLabelWidget* DataChannelMuteLevelLabel;
  TScLabelWidget* ShowSerComErr;
  Label* Label1;
  Label* Label2;
  Label* Label3;
  Label* Label6;
  Label* Label7;
  Label* Label8;
  Label* Label9;
  Label* DataChannelCaption;
  Timer* UpdateTimer;

 private:
  void CentreCaptions();
  std::array<TScLabelWidget*, 4> MuteLabels() const;
  // The on/off levels asked of the central unit, as a step of its own.
  void ReadMuteLevels();

  StatusBoxHost& host_;
  bool errorHold_ = false;
  // Shown (FormShow without a FormHide after it), and a read of the levels
  // waiting for the step under way.
  bool shown_ = false;
  bool readDue_ = false;
};

// The one instance made at start-up.
extern TStatusBox* StatusBox;

}  // namespace vandrel
